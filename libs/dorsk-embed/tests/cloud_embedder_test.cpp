/*
 * Runs the cloud embedder against a local HTTP server that gives the same canned answer to every
 * request. The tests check the request that was sent, the order and scaling of the vectors, and
 * the message for each kind of bad answer.
 */
#include "dorsk/embed/embedders.h"
#include "dorsk/testing/http_server.h"
#include "dorsk/testing/testing.h"

namespace dorsk::embed {
namespace {

using library::Embedding;
using testing::error_of;
using testing::HttpServer;
using testing::must;

struct Service {
  Service(int status, std::string body)
      : server([=](const HttpServer::Request&) { return HttpServer::reply(status, body); }) {}

  HttpServer server;
  // Must be declared after the server, whose address it needs, since members are initialized in
  // that order. The surplus slashes of the address must not show up in the request's target.
  SharedEmbedder embedder = create_cloud_embedder({.model = "small", .dim = 2}, server.url("/v1//"),
                                                  "sk-secret", net::HttpClient());
};

TEST(CloudEmbedder, SendsOneRequestAndOrdersTheUnitVectorsByIndex) {
  // The item without an index takes its position in the array, 1. Its "x" counts as 0, so it
  // becomes {0, -1}; {3, 4} has length 5 and becomes {0.6, 0.8}.
  const Service service(200, R"({"data":[{"index":2,"embedding":[3,4.0]},{"embedding":["x",-2]},
                       {"index":0,"embedding":[0,0]}]})");
  // Must not reach the server, which is expected to have seen just one request at the end.
  EXPECT_TRUE(must(service.embedder->embed_passages({}, {})).empty());
  const std::string texts[] = {"a", "b", "c"};
  EXPECT_THAT(must(service.embedder->embed_passages(texts, {})),
              ::testing::ElementsAre(Embedding{0, 0}, Embedding{0, -1}, Embedding{0.6F, 0.8F}));

  const auto requests = service.server.requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].target, "/v1/embeddings");
  EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer sk-secret");
  EXPECT_EQ(requests[0].body, R"({"model":"small","input":["a","b","c"]})");
}

TEST(CloudEmbedder, AQueryThatGetsNoVectorIsEmpty) {
  EXPECT_TRUE(must(Service(200, R"({"data":[]})").embedder->embed_query("a", {})).empty());
}

TEST(CloudEmbedder, SaysWhatWasWrongWithTheAnswer) {
  // The first row also expects the key to be masked and the white space around the server's
  // message to be trimmed.
  const std::tuple<int, const char*, const char*> cases[] = {
      {401, " bad key sk-secret\n", "cloud embeddings HTTP 401: bad key ***"},
      {200, "<", "cloud embeddings: bad JSON response: invalid JSON at line 1 column 1"},
      {200, "[]", "cloud embeddings: response has no data array"},
      {200, R"({"data":[7]})", "cloud embeddings: item has no embedding"},
      {200, R"({"data":[{"embedding":[1]}]})", "cloud embeddings: expected dim 2, got 1"},
  };
  for (const auto& [status, body, error] : cases) {
    // The temporary service lives until the end of the full expression, so its server is up while
    // the query runs.
    EXPECT_EQ(error_of(Service(status, body).embedder->embed_query("a", {})).message, error);
  }
}

}  // namespace
}  // namespace dorsk::embed
