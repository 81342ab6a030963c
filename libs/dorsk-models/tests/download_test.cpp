#include "dorsk/models/coreml.h"
#include "dorsk/testing/http_server.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/testing.h"

namespace dorsk::models {
namespace {

using ::testing::ElementsAre;
using testing::error_of;
using ::testing::HasSubstr;
using testing::HttpServer;
using testing::must;

class Download : public ::testing::Test {
 protected:
  /// The server gives these in order, and 503 when they have run out.
  void script(const std::vector<HttpServer::Reply>& replies) {
    replies_.set({replies.rbegin(), replies.rend()});
  }

  std::vector<std::string> targets() const {
    std::vector<std::string> seen;
    for (const auto& request : server.requests()) seen.push_back(request.target);
    return seen;
  }

  CoreResult<> download(const char* target = "/hub/f", std::uint64_t max_bytes = 100) const {
    return store.downloader->download_without_progress(server.url(target), part, max_bytes, {});
  }

  CoreResult<Path> install() const {
    return install_model(store, "m", [](std::uint64_t, std::uint64_t) {});
  }

  Guarded<std::vector<HttpServer::Reply>> replies_;
  HttpServer server{[this](const auto&) {
    auto replies = replies_.lock();
    if (replies->empty()) return HttpServer::reply(503);
    const auto next = replies->back();
    replies->pop_back();
    return next;
  }};
  testing::TempDir dir;
  Path part = dir / "f.part";
  std::shared_ptr<testing::ManualClock> clock =
      std::make_shared<testing::ManualClock>(testing::ManualClock::Sleep::Advances);
  std::shared_ptr<SharedDownloadSettings> settings = std::make_shared<SharedDownloadSettings>(
      DownloadSettings{.mirror_url = server.url("/mirror"), .proxy_mode = ProxyMode::Direct});
  ModelStore store{
      dir / "models",
      {{.id = "m", .files = {{"a", server.url("/a"), "", 3}, {"b", server.url("/b"), "", 5}}}},
      std::make_shared<HubDownloader>(server.url("/hub"), settings, net::HttpClient(), clock)};
};

TEST_F(Download, GivesUpAfterThreeRoundsAndNamesTheLast) {
  EXPECT_EQ(error_of(download()).message,
            fmt::format("download failed after 3 retry rounds; partial data was kept for retry. "
                        "{0}: model: {0}: status code 503 | {1}: model: {1}: status code 503",
                        server.url("/hub/f"), server.url("/mirror/f")));
  EXPECT_EQ(targets().size(), 6);
  EXPECT_THAT(clock->sleeps(), ElementsAre(300ms, 600ms));
}

TEST_F(Download, StartsWithTheRouteThatWorkedLast) {
  const auto ok = HttpServer::reply(200, "x");
  script({HttpServer::reply(403), ok, ok, ok});
  for (const char* target : {"/hub/f", "/elsewhere/g", "/hub/h"}) must(download(target));
  EXPECT_THAT(targets(), ElementsAre("/hub/f", "/mirror/f", "/elsewhere/g", "/mirror/h"));
}

TEST_F(Download, TheOfficialSourceNeverTriesTheMirror) {
  settings->replace({.mirror_url = server.url("/mirror"),
                     .source = DownloadSource::Official,
                     .proxy_mode = ProxyMode::Direct});
  EXPECT_FALSE(download());
  EXPECT_THAT(targets(), ElementsAre("/hub/f", "/hub/f", "/hub/f"));
}

TEST_F(Download, MakesTheRightFileOfWhatIsAlreadyThere) {
  const auto whole = HttpServer::reply(200, "abcdef");
  const auto rest = HttpServer::reply(206, "def", "Content-Range: bytes 3-5/6\r\n");
  const struct {
    std::string have;
    std::vector<HttpServer::Reply> replies;
  } cases[] = {
      {"abc", {rest}},
      {"old", {whole}},
      {"abcdef", {HttpServer::reply(416, "", "Content-Range: bytes */6\r\n")}},
      {"abc", {HttpServer::reply(206, "XXX", "Content-Range: bytes 0-2/6\r\n"), rest}},
  };
  for (const auto& [have, replies] : cases) {
    must(write_file(part, have));
    script(replies);
    must(download());
    EXPECT_EQ(must(read_file(part)), "abcdef");
  }
}

TEST_F(Download, APartialFileThatIsTooLongStartsOver) {
  must(write_file(part, "from another version"));
  script({HttpServer::reply(416, "", "Content-Range: bytes */6\r\n"),
          HttpServer::reply(200, "abcdef")});
  must(download());
  EXPECT_FALSE(server.requests()[1].headers.contains("range"));
}

TEST_F(Download, AFileThatWouldOutgrowItsLimitIsRefusedAndDeleted) {
  const auto unannounced = [](std::string head, std::string body) {
    return HttpServer::Reply{"HTTP/1.1 " + head + "\r\n\r\n" + body, true};
  };
  const struct {
    std::string have;
    HttpServer::Reply reply;
  } cases[] = {
      {"", HttpServer::reply(200, "0123456789x")},
      {"", unannounced("200 OK", "0123456789x")},
      {"012345", unannounced("206 Partial Content\r\nContent-Range: bytes 6-10/11", "6789x")},
      {"0123456789x", unannounced("206 Partial Content\r\nContent-Range: bytes 11-11/12", "y")},
  };
  for (const auto& [have, reply] : cases) {
    if (!have.empty()) must(write_file(part, have));
    script({reply});
    const std::size_t asked = targets().size();
    EXPECT_EQ(
        error_of(download("/hub/f", 10)).message,
        fmt::format("download of {} exceeds its expected size of 10 bytes", server.url("/hub/f")));
    EXPECT_FALSE(is_file(part)) << have;
    EXPECT_EQ(targets().size(), asked + 1) << "neither tried again nor on the mirror";
  }

  script({unannounced("200 OK", "0123456789")});
  must(download("/hub/f", 10));
  EXPECT_EQ(must(read_file(part)), "0123456789");
}

TEST_F(Download, AnEndlessEncoderLeavesItsInstalledModelAlone) {
  script({HttpServer::reply(200, "aaa"), HttpServer::reply(200, "bbbbb")});
  const Path model = must(install());
  const std::string endless = "HTTP/1.1 200 OK\r\n\r\n" + std::string(download_limit(3) + 1, 'z');
  script({{endless, true}});

  const CoreMlEncoder encoder{server.url("/e.zip"), "e.mlmodelc", 3};
  EXPECT_THAT(error_of(install_coreml_encoder(store, "m", encoder, [](auto, auto) {})).message,
              HasSubstr("exceeds its expected size"));
  EXPECT_THAT(must(list_folder(model)), ElementsAre(model / ".dorsk-ok", model / "a", model / "b"));
  EXPECT_EQ(must(read_file(model / "b")), "bbbbb");
}

TEST_F(Download, InstallationKeepsSoundFilesAndDropsAShortOne) {
  script({HttpServer::reply(200, "aaa"), HttpServer::reply(200, "bbbb")});
  EXPECT_EQ(error_of(install()).message,
            "b: got 4 bytes, expected at least 5 — incomplete download");
  EXPECT_THAT(must(list_folder(dir / "models/m")), ElementsAre(dir / "models/m/a"));

  script({HttpServer::reply(200, "bbbbb")});
  must(install());
  EXPECT_THAT(targets(), ElementsAre("/a", "/b", "/b"));
  EXPECT_EQ(must(read_file(dir / "models/m/.dorsk-ok")), "m");
}

TEST_F(Download, AFullDiskFailsTheInstallationAndTheNextOneResumes) {
  const auto b = HttpServer::reply(200, "bcdef");
  script({HttpServer::reply(200, "aaa"), b, b, b});
  {
    const testing::ScopedFileSizeLimit full(4);
    EXPECT_THAT(error_of(install()).message, HasSubstr("io: File too large"));
  }
  EXPECT_FALSE(is_model_installed(store.models_dir, "m"));

  script({HttpServer::reply(206, "f", "Content-Range: bytes 4-4/5\r\n")});
  EXPECT_EQ(must(read_file(must(install()) / "b")), "bcdef");
}

TEST_F(Download, APinnedChecksumDecides) {
  store.catalogue[0].files = {{"a", server.url("/a"),
                               "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                               3}};
  script({HttpServer::reply(200, "abd"), HttpServer::reply(200, "abc")});
  EXPECT_THAT(error_of(install()).message, HasSubstr("checksum mismatch"));
  must(install());
}

TEST_F(Download, InstallationsOfOneModelTakeTurns) {
  script({HttpServer::reply(200, "aaa"), HttpServer::reply(200, "bbbbb")});
  TaskGroup installers;
  for (int i = 0; i < 4; ++i)
    installers.spawn("install", [&](std::stop_token) { EXPECT_TRUE(install()); });
  installers.join();
  EXPECT_THAT(targets(), ElementsAre("/a", "/b"));
}

TEST_F(Download, AnIdCannotLeaveTheModelsFolder) {
  must(create_folder(store.models_dir));
  must(write_file(dir / ".dorsk-ok", ""));
  std::filesystem::create_directory_symlink(dir.path(), store.models_dir / "link");

  EXPECT_FALSE(is_model_installed(store.models_dir, ".."));
  for (const std::string& id :
       {std::string(".."), std::string(), dir.path().string(), std::string("link")}) {
    must(remove_installed_model(store.models_dir, id));
  }
  EXPECT_THAT(must(list_folder(dir.path())), ElementsAre(dir / ".dorsk-ok", store.models_dir));
}

}  // namespace
}  // namespace dorsk::models
