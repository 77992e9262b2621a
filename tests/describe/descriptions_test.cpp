// The descriptions hold together: what one field names (a record, a column, a heading) is
// there, so that a writer or a generator made from them cannot meet a hole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "quorvel/describe/descriptions.hpp"
#include "quorvel/error.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(DescriptionsTest, EachFieldNamesOnlyWhatIsDescribed) {
  // Names go in before a result's own fields are walked, so a lookup finds the results walked so
  // far and the current one.
  std::set<std::string_view> described;
  for (const ResultDescription& result : Descriptions()) {
    SCOPED_TRACE(std::string(result.Name));
    EXPECT_TRUE(described.insert(result.Name).second) << "described twice";
    std::set<std::string_view> keys;
    for (const FieldDescription& field : result.Fields) {
      SCOPED_TRACE(std::string(field.Key));
      EXPECT_TRUE(keys.insert(field.Key).second) << "a key twice";
      bool holdsRecords = field.Type == FieldType::Record ||
                          (field.Type == FieldType::List && field.Item == FieldType::Record);
      // A record is described before what holds it, so a generator can go in order.
      EXPECT_EQ(holdsRecords, described.count(field.Of) == 1) << "of " << field.Of;
      // The check above passes any name that is not yet described, such as a misspelled one on a
      // plain field, so a field that holds no record must leave Of empty.
      if (!holdsRecords) {
        EXPECT_TRUE(field.Of.empty());
      }
      // Tested both ways: an enum without values fails, and so does any other type that has them,
      // a list included.
      EXPECT_EQ(field.Type == FieldType::Enum, !field.Values.empty());
    }
    for (std::string_view key : result.CsvOrder) {
      EXPECT_FALSE(result.Field(key).Column.empty()) << key << " has no column";
    }
    for (std::string_view key : result.TextOrder) {
      EXPECT_FALSE(result.Field(key).Heading.empty()) << key << " has no heading";
    }
    // The reverse of the CsvOrder walk: a column left out of the order fails here. Headings have
    // no such check, so a heading may be missing from TextOrder.
    for (const FieldDescription& field : result.Fields) {
      auto listed = [&](const std::vector<std::string_view>& order) {
        return std::find(order.begin(), order.end(), field.Key) != order.end();
      };
      EXPECT_EQ(!field.Column.empty(), listed(result.CsvOrder)) << field.Key;
    }
  }
  // Outputs come after the whole walk, when each result's name is in the set, so their order
  // against the results does not matter.
  for (const OutputDescription& output : Outputs()) {
    for (std::string_view result : output.Results) EXPECT_EQ(described.count(result), 1u) << result;
  }
}

TEST(DescriptionsTest, NamesThatAreNoneAreRefusedWithTheList) {
  // The expected text stops at a comma after Tag, so results added later in the list do not break
  // the test.
  EXPECT_THAT(
      [] { DescriptionOf("Tags"); },
      ThrowsMessage<ArgumentError>(HasSubstr("\"Tags\"; the results: Header, Index, Tag,")));
  // Tag is a result but no output, so it is refused here although DescriptionOf takes it.
  EXPECT_THAT([] { JsonSchemaOf("Tag"); },
              ThrowsMessage<ArgumentError>(HasSubstr("the outputs: tags, dump, info, check,")));
  EXPECT_THAT([] { DescriptionOf("Gap").Field("End"); },
              ThrowsMessage<ArgumentError>(
                  HasSubstr("Gap has no field \"End\"; its fields: Start, Length")));
  // TagList is a good name, as the next test shows, so the message must quote the second one.
  EXPECT_THAT([] { CsvHeaderOf("TagList", "Row", false); },
              ThrowsMessage<ArgumentError>(HasSubstr("\"Row\"")));
}

TEST(DescriptionsTest, FieldsAskedForAreLeftOutOfTheCsvHeaderUnlessAsked) {
  const std::string plain = CsvHeaderOf("TagList", "Tag", false);
  const std::string hashed = CsvHeaderOf("TagList", "Tag", true);
  // The plain header ends in a newline. Cutting that one character and adding a comma, the column
  // and a new newline shows that the hash column comes last and changes nothing before it.
  EXPECT_EQ(hashed, plain.substr(0, plain.size() - 1) + "," +
                        std::string(DescriptionOf("Tag").Field("SHA256").Column) + "\n");
  EXPECT_THAT(plain, ::testing::StartsWith("path,index,"));
}

TEST(DescriptionsTest, ATagRecordInACsvRowIsItsColumnsPerSide) {
  const std::string header = CsvHeaderOf({"DiffStart", "TagChange", "FieldChange"}, false);
  EXPECT_THAT(header,
              ::testing::StartsWith("path_a,path_b,status,rule,ambiguous,folder_changed,index_a,"
                                    "class_a,"));
  // This is the seam between the sides: the columns of A end with name_a, and those of B follow at
  // once.
  EXPECT_THAT(header, HasSubstr(",name_a,index_b,class_b,"));
  EXPECT_THAT(header, ::testing::EndsWith(",name_b,first_difference,bytes_differing,record,"
                                          "field,before,after,layout\n"));
}

TEST(DescriptionsTest, FieldsAskedForAreNotRequiredBySchemas) {
  const std::string tags = JsonSchemaOf("tags");
  // The closing bracket right after FileOffset makes the list exact, so SHA256 cannot be in it.
  // The next check shows that the schema still describes it.
  EXPECT_THAT(tags, HasSubstr("\"required\": [\"Number\", \"Identifier\", \"Offset\", \"Size\", "
                              "\"Class\", \"Name\", \"FileOffset\"]"));
  EXPECT_THAT(tags, HasSubstr("\"SHA256\": {"));
}

}  // namespace
}  // namespace Quorvel
