/*
 * Checks the JSON string writer in two ways: by the exact literal it produces, and by giving that
 * literal to RapidJSON and comparing the parsed text with the input. StringSink collects the
 * output in memory for both.
 */
#include "quorvel/render/json_escape.hpp"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

namespace Quorvel {
namespace {

struct StringSink {
  std::string Text;
  void Put(char c) { Text.push_back(c); }
  void Write(std::string_view text) { Text.append(text); }
};

std::string Literal(std::string_view text) {
  StringSink sink;
  WriteJsonString(sink, text);
  return sink.Text;
}

// What a real JSON parser makes of the literal is the text that went in.
std::string ParsedBack(const std::string& literal) {
  rapidjson::Document json;
  json.Parse(literal.c_str(), literal.size());
  // The marker carries the literal, so a failed comparison shows what was written.
  if (json.HasParseError() || !json.IsString()) return "<not a JSON string: " + literal + ">";
  // The explicit length keeps text after an embedded NUL.
  return std::string(json.GetString(), json.GetStringLength());
}

TEST(JsonEscapeTest, EveryAsciiCharacterSurvivesARealParser) {
  std::string all;
  for (int c = 0; c < 0x80; ++c) {
    std::string one(1, static_cast<char>(c));
    SCOPED_TRACE(c);
    EXPECT_EQ(ParsedBack(Literal(one)), one);
    EXPECT_EQ(ParsedBack(Literal("a" + one + "b")), "a" + one + "b");
    all += one;
  }
  EXPECT_EQ(ParsedBack(Literal(all)), all);
}

TEST(JsonEscapeTest, KeepsUtf8AndUsesTheShortEscapes) {
  const std::string text = "caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80 levels\\a \"q\"\n\t";
  EXPECT_EQ(ParsedBack(Literal(text)), text);
  EXPECT_EQ(Literal(text),
            "\"caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80 levels\\\\a \\\"q\\\"\\n\\t\"");
  EXPECT_EQ(Literal(std::string("xbm\0", 4)), "\"xbm\\u0000\"");
  EXPECT_EQ(Literal(""), "\"\"");
}

TEST(JsonEscapeTest, ForHtmlNothingCanEndOrChangeAScriptElement) {
  const std::string text =
      "</script><script>x()</script> <!-- a & b > c \xe2\x80\xa8 \xe2\x80\xa9 \xe2\x82\xac";
  StringSink sink;
  WriteJsonString(sink, text, JsonEscapes::ForHtml);
  EXPECT_EQ(ParsedBack(sink.Text), text);
  // The last two are U+2028 and U+2029, which share their first byte with the euro sign, so the
  // writer must look beyond that byte before escaping.
  for (const char* raw : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
    EXPECT_EQ(sink.Text.find(raw), std::string::npos) << raw;
  }
  EXPECT_NE(sink.Text.find("\xe2\x82\xac"), std::string::npos);  // other characters from E2 stay
  EXPECT_EQ(Literal("a<b"), "\"a<b\"");                          // only ForHtml escapes them
}

}  // namespace
}  // namespace Quorvel
