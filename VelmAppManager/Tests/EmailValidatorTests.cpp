// The e-mail validator: states of whole, partial and malformed addresses, the text kept
// trimmed and in lower case, and keystrokes refused in a line edit.
#include "EmailValidator.h"

#include <QLineEdit>

#include "AMCloudTestSupport.h"

namespace {

TEST(EmailValidator, StatesAndFixedUpText) {
  struct Case {
    const char* input;
    QValidator::State state;
    const char* text;  // the input after validate
  };
  const Case cases[] = {
      {"dev@example.com", QValidator::Acceptable, "dev@example.com"},
      {"  Dev@Example.COM ", QValidator::Acceptable, "dev@example.com"},
      {"a.b_c%d+e-f@sub.example.org", QValidator::Acceptable, "a.b_c%d+e-f@sub.example.org"},
      {"a@b.co", QValidator::Acceptable, "a@b.co"},
      {"a@b.info", QValidator::Acceptable, "a@b.info"},
      {"a@b.abcde", QValidator::Intermediate, "a@b.abcde"},  // five letters: partial only
      {"a@b.c", QValidator::Intermediate, "a@b.c"},          // one letter after the dot
      {"a@b", QValidator::Intermediate, "a@b"},              // at sign, no dot after it
      {"a@", QValidator::Intermediate, "a@"},
      {"dev", QValidator::Intermediate, "dev"},
      {"", QValidator::Intermediate, ""},
      {"a b@c.com", QValidator::Invalid, "a b@c.com"},       // a blank inside
      {"a@@b.com", QValidator::Invalid, "a@@b.com"},
      {"a@b.c!", QValidator::Invalid, "a@b.c!"},
      {"dév@example.com", QValidator::Invalid, "dév@example.com"},
  };
  EmailValidator validator(nullptr);
  for (const Case& c : cases) {
    QString input = QString::fromUtf8(c.input);
    int pos = static_cast<int>(input.size());
    EXPECT_EQ(validator.validate(input, pos), c.state) << c.input;
    EXPECT_EQ(input, QString::fromUtf8(c.text)) << c.input;
    EXPECT_GE(pos, 0);
    EXPECT_LE(pos, input.size()) << c.input;
  }
}

TEST(EmailValidator, FixupTrimsAndLowersCase) {
  EmailValidator validator(nullptr);
  QString text = QStringLiteral("\t Someone@EXAMPLE.Com  ");
  validator.fixup(text);
  EXPECT_EQ(text, QStringLiteral("someone@example.com"));
}

TEST(EmailValidator, LineEditRefusesABlankInsideTheAddress) {
  AMCloudTest::App();
  QLineEdit edit;
  edit.setValidator(new EmailValidator(&edit));
  edit.show();
  QTest::keyClicks(&edit, QStringLiteral("Ab"));
  EXPECT_EQ(edit.text(), QStringLiteral("ab"));
  QTest::keyClicks(&edit, QStringLiteral("cd"));
  edit.setCursorPosition(2);
  QTest::keyClick(&edit, Qt::Key_Space);
  EXPECT_EQ(edit.text(), QStringLiteral("abcd"));
  QTest::keyClicks(&edit, QStringLiteral("@X.Y"));
  EXPECT_EQ(edit.text(), QStringLiteral("ab@x.ycd"));
}

}  // namespace
