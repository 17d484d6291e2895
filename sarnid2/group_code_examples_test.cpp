// One example item for every group code of the group-code job, with the
// code the job must give it written out here, never read from the job's
// list: a changed, dropped or shortened group code fails these tests. Each
// example goes through the match the job uses (and the plain walk that the
// end-to-end checker uses), and all of them together through a whole
// headless run of the job on a small shop.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_test_util.h"
#include "sarnid2/group_codes.h"
#include "sarnid2/group_job.h"

namespace pos::sarnid2 {
namespace {

using jobs::testing::Item;
using jobs::testing::Shop;

// An item's M_GROUP that begins with one listed code (its first `code`
// characters) and the category the job must give it.
struct GroupExample {
  std::string_view group;
  int code;
  std::string_view category;
};

// Every listed code, in the list's order.
constexpr GroupExample kGroupExamples[] = {
    {"A002", 4, "9019"}, {"A003", 4, "9019"}, {"A001", 4, "9019"}, {"B002", 4, "9019"}, {"B001", 4, "9019"},
    {"B012", 4, "9019"}, {"B013", 4, "9019"}, {"C008", 4, "9019"}, {"C001", 4, "9019"}, {"C002", 4, "9019"},
    {"C013", 4, "9019"}, {"D002", 4, "9019"}, {"D005", 4, "9019"}, {"D001", 4, "9019"}, {"D004", 4, "9019"},
    {"D003", 4, "9019"}, {"D009", 4, "9019"}, {"E003", 4, "9019"}, {"E002", 4, "9019"}, {"E001", 4, "9019"},
    {"F001", 4, "9019"}, {"F003", 4, "9019"}, {"F002", 4, "9019"}, {"F007", 4, "9019"}, {"G002", 4, "9019"},
    {"G003", 4, "9019"}, {"G001", 4, "9019"}, {"H002", 4, "9019"}, {"H001", 4, "9019"}, {"I001", 4, "9019"},
    {"J001", 4, "9019"}, {"K005", 4, "9019"}, {"K004", 4, "9019"}, {"K003", 4, "9019"}, {"K002", 4, "9019"},
    {"K001", 4, "9019"}, {"L003", 4, "9019"}, {"L002", 4, "9019"}, {"M009", 4, "9019"}, {"M002", 4, "9019"},
    {"M007", 4, "9019"}, {"M008", 4, "9019"}, {"M003", 4, "9019"}, {"M004", 4, "9019"}, {"M006", 4, "9019"},
    {"M011", 4, "9019"}, {"M001", 4, "9019"}, {"M010", 4, "9019"}, {"M005", 4, "9019"}, {"M012", 4, "9019"},
    {"N002", 4, "9019"}, {"M016", 4, "9019"}, {"N005", 4, "9019"}, {"N003", 4, "9019"}, {"N001", 4, "9019"},
    {"N004", 4, "9019"}, {"N009", 4, "9019"}, {"O001", 4, "9019"}, {"O003", 4, "9019"}, {"P005", 4, "9019"},
    {"010Z", 3, "9019"}, {"P 01", 4, "9019"}, {"P001", 4, "9019"}, {"P008", 4, "9019"}, {"P003", 4, "9019"},
    {"P007", 4, "9019"}, {"P009", 4, "9019"}, {"S003", 4, "9019"}, {"S009", 4, "9019"}, {"S010", 4, "9019"},
    {"S002", 4, "9019"}, {"S007", 4, "9019"}, {"S008", 4, "9019"}, {"S006", 4, "9019"}, {"S001", 4, "9019"},
    {"S005", 4, "9019"}, {"T001", 4, "9019"}, {"V001", 4, "9019"}, {"V003", 4, "9019"}, {"W001", 4, "9019"},
};

constexpr std::string_view kOtherCategory = "9020";

// A character that stands in no listed code.
constexpr char kForeign = '#';

std::string_view categoryOf(std::string_view group) {
  const bool listed = matchesGroupCode(group);
  EXPECT_EQ(matchesGroupCodeByWalk(group), listed) << '"' << group << '"';
  return groupCategory(group);
}

// The example, and its code alone, get the listed category; the code cut
// short by one, or with any one of its characters changed, the other one.
TEST(GroupCodeExamples, EachGroupBeginsWithAListedCode) {
  EXPECT_EQ(std::size(kGroupExamples), 80u);
  for (const GroupExample& e : kGroupExamples) {
    SCOPED_TRACE(::testing::Message() << '"' << e.group << '"');
    EXPECT_EQ(categoryOf(e.group), e.category);
    const std::string code(e.group.substr(0, static_cast<size_t>(e.code)));
    EXPECT_EQ(categoryOf(code), e.category);
    EXPECT_EQ(categoryOf(code.substr(0, code.size() - 1)), kOtherCategory);
    for (size_t k = 0; k < code.size(); ++k) {
      std::string miss(e.group);
      miss[k] = kForeign;
      EXPECT_EQ(categoryOf(miss), kOtherCategory) << '"' << miss << '"';
    }
  }
}

// Every example as an item of one shop, each beside an item whose group
// differs from it in the code's last character, through a whole run.
TEST(GroupCodeExamples, TheJobGivesEveryExampleItsCategory) {
  std::vector<Item> items;
  std::vector<std::string_view> expected;
  auto add = [&](std::string group, std::string_view category) {
    std::string sku = "E";
    sku += std::to_string(items.size());
    items.push_back({std::move(sku), "ITEM", std::move(group), "JUNK", ""});
    expected.push_back(category);
  };
  for (const GroupExample& e : kGroupExamples) {
    add(std::string(e.group), e.category);
    std::string miss(e.group);
    miss[static_cast<size_t>(e.code - 1)] = kForeign;
    add(miss, kOtherCategory);
  }
  Shop s;
  s.items(items);
  s.groups({});
  ASSERT_EQ(s.run(groupJob), 0) << s.errors;
  const std::vector<std::string> codes = s.codes();
  ASSERT_EQ(codes.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(codes[i], expected[i]) << '"' << items[i].group << '"';
}

}  // namespace
}  // namespace pos::sarnid2
