#include "core/plural_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tockwell {
namespace {

struct Forms {
  std::uint64_t n;
  std::size_t form;
};

void ExpectForms(const PluralRule& rule, std::size_t form_count, const std::vector<Forms>& forms) {
  EXPECT_EQ(rule.form_count(), form_count);
  for (const Forms& row : forms) {
    EXPECT_EQ(rule.FormOf(row.n), row.form) << "n = " << row.n;
  }
}

// The headers msgfmt writes for the project's languages, and a rule whose precedence and
// parentheses a wrong parser would get wrong (Polish's).
TEST(PluralRule, TheLanguagesRulesGiveEachCountItsForm) {
  struct Row {
    const char* language;
    std::string header;
    std::size_t form_count;
    std::vector<Forms> forms;
  };
  const Row rows[] = {
      {"cs",
       "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;",
       3,
       {{0, 2}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {11, 2}, {21, 2}, {22, 2}, {100, 2}}},
      {"de", "nplurals=2; plural=(n != 1);", 2, {{0, 1}, {1, 0}, {2, 1}, {21, 1}}},
      {"es", "nplurals=2; plural=(n != 1);", 2, {{0, 1}, {1, 0}, {5, 1}}},
      {"fr", "nplurals=2; plural=(n > 1);", 2, {{0, 0}, {1, 0}, {2, 1}, {21, 1}}},
      {"pl",
       "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
       3,
       {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {12, 2}, {14, 2}, {22, 1}, {25, 2}, {0, 2}, {112, 2}}},
      {"ja", "nplurals=1; plural=0;", 1, {{0, 0}, {1, 0}, {7, 0}}},
      {"spaces and no final ;", "  nplurals = 2 ;plural =\n !(n == 1)", 2, {{1, 0}, {3, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    ExpectForms(PluralRule::Parse(row.header), row.form_count, row.forms);
  }
  SCOPED_TRACE("en, no catalog");
  ExpectForms(PluralRule(), 2, {{0, 1}, {1, 0}, {2, 1}});
}

TEST(PluralRule, AMalformedRuleIsTheGermanicOne) {
  std::string deep = "nplurals=2; plural=";
  for (int i = 0; i < 1000; ++i) {
    deep += '(';
  }
  deep += 'n';
  std::string long_sum = "nplurals=2; plural=n";
  for (int i = 0; i < 1000; ++i) {
    long_sum += "+n";
  }
  const std::string rows[] = {
      "",
      "nplurals=2;",
      "plural=n != 1;",
      "nplurals=x; plural=(n > 1);",
      "nplurals=0; plural=0;",
      "nplurals=99; plural=n;",
      "nplurals=2; plural=(n > 1;",
      "nplurals=2; plural=n > 1);",
      "nplurals=2; plural=n ? 1;",
      "nplurals=2; plural=n = 1;",
      "nplurals=2; plural=n 1;",
      "nplurals=2; plural=-n;",
      "nplurals=2; plural=;",
      "nplurals=2; plural=m;",
      "nplurals=2; plural=99999999999999999999999;",
      deep,
      long_sum,
  };
  for (const std::string& header : rows) {
    SCOPED_TRACE(header.substr(0, 60));
    ExpectForms(PluralRule::Parse(header), 2, {{0, 1}, {1, 0}, {2, 1}});
  }
}

// gettext's own answers at the edges: a form out of range is form 0; only a division that is
// taken divides, and one by zero leaves that count to the Germanic rule.
TEST(PluralRule, OutOfRangeAndDivisionByZero) {
  ExpectForms(PluralRule::Parse("nplurals=3; plural=n/(n-2);"), 3,
              {{2, 1}, {4, 2}, {3, 0}, {1, 0}});
  ExpectForms(PluralRule::Parse("nplurals=2; plural=n==0 ? 0 : 10/n > 1;"), 2,
              {{0, 0}, {5, 1}, {10, 0}});
  ExpectForms(PluralRule::Parse("nplurals=2; plural=n%0;"), 2, {{1, 0}, {2, 1}});
}

}  // namespace
}  // namespace tockwell
