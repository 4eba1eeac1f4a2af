// Failure reasons in words: arguments fill their places in one pass (a catalogue name or a
// folder that holds "%1" takes no other argument's place), and a failed transfer or call
// says its cause: the service refused, a certificate not trusted, the bound that passed.
#include "AMInstallReason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include "AMUtils.h"

namespace {

// Renders a reason through words(false) as a std::string, so every plain comparison in these tests
// prints a readable difference when it fails.
std::string Words(const AMInstallReason& reason) { return reason.words(false).toStdString(); }

}  // namespace

// Each argument is put in once and never scanned again for markers. The third case shows why:
// chained QString::arg calls would turn "status %1: %2" into "status %2: %2" and then into "status
// %1: %1", while one pass gives "status %2: %1".
TEST(AMInstallReason, ArgumentsHoldingPlaceMarkersKeepEveryArgument) {
  // Both paths hold "%1" and "100%2" on purpose, so any second substitution would visibly change
  // them.
  const QString uninstaller = QStringLiteral("/opt/Velm/Remove Velm %1 100%2 2024.app");
  const QString bundle = QStringLiteral("/Applications/Velm %1 100%2 2024/Velm.app");
  // The second case also passes EACCES: its system text is added after ": " in lower case, unlike
  // folderWriteError below, which keeps "Permission denied." capitalised.
  const struct {
    const char* name;
    AMInstallReason reason;
    std::string expected;
  } cases[] = {
      {"the missing uninstaller",
       AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason",
                                         "the uninstaller %1 is missing; remove %2 to install the product "
                                         "again from Available"),
                       {uninstaller, bundle}),
       "the uninstaller /opt/Velm/Remove Velm %1 100%2 2024.app is missing; remove "
       "/Applications/Velm %1 100%2 2024/Velm.app to install the product again from Available"},
      {"with the system's error", AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "%1 could not be started"),
                                                  {uninstaller}, EACCES),
       "/opt/Velm/Remove Velm %1 100%2 2024.app could not be started: permission denied"},
      {"an argument of its own twice",
       AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer ended with status %1: %2"),
                       {QStringLiteral("%2"), QStringLiteral("%1")}),
       "the installer ended with status %2: %1"},
  };
  for (const auto& c : cases) {
    // Names the failing case in gtest's output, since all cases share one EXPECT.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Words(c.reason), c.expected);
  }
}

// The log's words write each argument (a catalogue name or address) as one line; the row's
// keep it as it is.
TEST(AMInstallReason, LogWordsEscapeTheArgumentsAlone) {
  // The newline is followed by text shaped like a log entry. Written raw, it would read as a
  // second, forged line in the log.
  const QString address = QStringLiteral("ftp://x\n2026-12-15 00:00:00 Installation of Velm Quorvane 2024 succeeded.");
  // because() joins the outer reason, ": " and the inner reason, as the expected strings here
  // show.
  const AMInstallReason reason =
      AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the download failed %1 times"), {"5"})
          .because(AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer's address %1 is not taken"),
                                   {address}));
  // Only the argument is escaped: the newline becomes the four characters \x0A, while the template
  // text and the outer reason stay as written.
  EXPECT_EQ(reason.logWords().toStdString(),
            "the download failed 5 times: the installer's address ftp://x\\x0A2026-12-15 00:00:00 Installation of "
            "Velm Quorvane 2024 succeeded. is not taken");
  // words(false) keeps the raw newline, so the row shows the address exactly as it was given.
  EXPECT_EQ(reason.words(false), QStringLiteral("the download failed 5 times: the installer's address %1 is not taken")
                                     .arg(address));
}

TEST(AMInstallReason, AFolderHoldingAPlaceMarkerKeepsTheReason) {
  const QString folder = QStringLiteral("/home/%1 user/Velm");
  // The folder's "%1" survives into the message, and the errno text is still appended.
  EXPECT_EQ(AMUtils::folderWriteError(folder, EACCES, false).toStdString(),
            "The folder /home/%1 user/Velm cannot be written: Permission denied.");
}

// Causes with no words (kNone, kCancelled) give an empty reason. Timeouts render boundMs in
// seconds: 4000 as "4 s", 20000 as "20 s", 1500 as "1.5 s".
TEST(AMInstallReason, TransferFailuresSayTheirCause) {
  using F = VelmHttpFailure;
  const struct {
    F::Cause cause;
    int boundMs;
    // The same emptiness is checked through isEmpty() in the loop.
    std::string expected;  // empty: no words
  } cases[] = {
      {F::kNone, 0, ""},
      {F::kCancelled, 0, ""},
      {F::kHostNotFound, 0, "the service's host name could not be resolved"},
      {F::kRefused, 0, "the service refused the connection"},
      {F::kNoRoute, 0, "there is no route to the service"},
      {F::kReset, 0, "the connection to the service was reset"},
      {F::kClosed, 0, "the service closed the connection without a reply"},
      {F::kCutOff, 0, "the service closed the connection before the whole reply had come"},
      {F::kConnectTimeout, 4000, "no connection to the service within 4 s"},
      {F::kHandshakeTimeout, 4000, "the secure connection (TLS handshake) did not finish within 4 s"},
      {F::kUntrusted, 0,
       "the service's certificate is not trusted (ask your administrator to trust the authority that issued it)"},
      {F::kNameMismatch, 0,
       "the service's certificate is for another host name (check the service's address, or ask its administrator)"},
      {F::kExpired, 0, "the service's certificate has expired (check this computer's date and time)"},
      {F::kNotYetValid, 0, "the service's certificate is not yet valid (check this computer's date and time)"},
      {F::kTrustUnreadable, 0, "the certificates to trust that were set for this computer could not be read"},
      {F::kMalformed, 0, "the service sent a malformed reply"},
      {F::kHeadersTooLarge, 0, "the service's reply headers were too large"},
      {F::kHandshakeFailed, 0, "the secure connection (TLS handshake) failed"},
      {F::kFirstByteTimeout, 20000, "the service did not answer within 20 s"},
      {F::kTotalTimeout, 1500, "the service's reply did not end within 1.5 s"},
      // libcurl's English text stays in the log.
      {F::kOther, 0, "the transfer failed (error 8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    F failure;
    failure.cause = c.cause;
    failure.boundMs = c.boundMs;
    // Every case gets the same detail and code 8. Only kOther's words use the code, and no case's
    // words contain the detail.
    failure.detail = QStringLiteral("Weird server reply");
    failure.code = 8;
    const AMInstallReason reason = AMInstallReason::network(failure);
    EXPECT_EQ(Words(reason), c.expected);
    EXPECT_EQ(reason.isEmpty(), c.expected.empty());
  }
  // Only the cause is set here: a refused connection needs neither a bound nor a code for its
  // words.
  F refused;
  refused.cause = F::kRefused;
  EXPECT_EQ(Words(AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the download failed %1 times"), {"5"})
                      .because(AMInstallReason::network(refused))),
            "the download failed 5 times: the service refused the connection");
  // In the slow() cases below, the window reads as whole seconds: 60035 ms as 60, 10082 as 10, and
  // 999 as 1, so a window under a second still says "1 s".
  EXPECT_EQ(Words(AMInstallReason::stalled(30000)), "the service sent no data for 30 s");
  // A trickle's window in whole seconds, as measured a poll past the one set.
  for (const auto& [ms, words] : {std::pair<qint64, const char*>{60035, "the service sent only 2 bytes in 60 s"},
                                  {10082, "the service sent only 2 bytes in 10 s"},
                                  {999, "the service sent only 2 bytes in 1 s"}})
    EXPECT_EQ(Words(AMInstallReason::slow(2, ms)), words);
}
