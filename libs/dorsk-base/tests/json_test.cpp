/*
 * Checks Json as text and as a tree, then the reading of typed records, with Person as the
 * example. read_fields and to_json name its fields for the two directions, and parse_json_as and
 * the Json constructor are driven through them. Refused records are compared by their exact
 * message.
 */
#include "dorsk/base/json_reader.h"
#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

using testing::error_of;
using testing::must;

struct Person {
  std::string name;
  std::optional<std::uint8_t> age;
  std::vector<std::string> tags;
};

// The order of the calls matters: a record may also come as an array, whose elements are taken in
// this order, so ["A",null,["t"]] gives name, age and tags.
void read_fields(RecordReader& reader, Person& person) {
  reader.required("name", person.name);
  reader.optional("age", person.age);
  reader.optional("tags", person.tags);
}

Json to_json(const Person& person) {
  return Json::object({{"name", person.name}, {"age", person.age}, {"tags", person.tags}});
}

TEST(Json, TextSurvivesARoundTripExactly) {
  // Here 2.0 and 2 must stay distinct and z must stay before a. The largest std::uint64_t is among
  // the numbers, which a double would round.
  const std::string text =
      R"({"z":2.0,"a":2,"max":18446744073709551615,"min":-9223372036854775808,)"
      R"("s":"é\"\\\n\u0001","list":[null,true,{},[]]})";
  EXPECT_EQ(must(Json::parse(text)).dump(), text);
}

TEST(Json, WritesAwkwardValues) {
  EXPECT_EQ(Json::array({0.2F, 1.0 / 0.0, "a\xff"}).dump(), "[0.2,null,\"a\uFFFD\"]");
  EXPECT_EQ(Json::object({{"b", Json::array({1})}, {"a", Json::object()}}).sorted().dump_pretty(),
            "{\n  \"a\": {},\n  \"b\": [\n    1\n  ]\n}");
}

TEST(Json, RefusesMalformedTextWithoutQuotingIt) {
  // The 100000 open brackets would exhaust the stack of a parser that recursed without a limit.
  for (const std::string& text :
       {std::string(), std::string("{\"key\":secret}"), std::string("1 2"), std::string("\"\xff\""),
        std::string("1\0x", 3), std::string(100000, '[')}) {
    EXPECT_THAT(error_of(Json::parse(text)), ::testing::Not(::testing::HasSubstr("secret")));
  }
}

TEST(Json, LookupsIntoTheWrongKindGiveNull) {
  const Json json = must(Json::parse(R"({"a":[{"b":1,"b":2}]})"));
  // Of two equal keys the last one counts.
  EXPECT_EQ(json["a"][0]["b"], 2);
  EXPECT_TRUE(json["a"]["b"][7].is_null());
}

TEST(RecordReader, ReadsObjectsAndArrays) {
  for (const char* text : {R"({"x":1,"tags":["t"],"name":"A"})", R"(["A",null,["t"]])"}) {
    EXPECT_EQ(Json(must(parse_json_as<Person>(text))).dump(),
              R"({"name":"A","age":null,"tags":["t"]})");
  }
}

TEST(RecordReader, SaysWhatIsWrong) {
  // 256 is one more than a u8 holds. Null suits age, a std::optional, but not tags, although both
  // are read with optional.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"age":1})", "missing field `name`"},
      {R"({"name":"A","name":"B"})", "duplicate field `name`"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"name":"A","age":256})", "invalid type: integer, expected u8"},
      {R"({"name":"A","age":2.0})", "invalid type: floating point, expected u8"},
      {R"({"name":"A","tags":null})", "invalid type: null, expected a sequence"},
      {R"(["A",1,[],4])", "invalid length 4, expected 3 fields"},
      {"7", "invalid type: integer, expected a record"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(parse_json_as<Person>(text)), error);
}

}  // namespace
}  // namespace dorsk
