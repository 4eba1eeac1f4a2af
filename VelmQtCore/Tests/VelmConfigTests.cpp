/*
 * Tests for VelmConfig, which builds a typed settings model from built-in defaults, overlays a
 * per-user JSON file, reads and writes bool and int items by bundle and name, and saves the whole
 * model back with registered callbacks. Before each fixture test, SetUp deletes the user file and
 * makes a fresh VelmConfig, so `initialize` sees only the defaults unless the test writes a file
 * first. The helpers build JSON in the same shape the saved model has. The callbacks record their
 * calls in shared globals, which each test resets before counting.
 */
#include "VelmConfig.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>

#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmCore/VelmProductConstants.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"

namespace {

// Gives the per-user app data folder as a file-system path string. Both VelmConfig.json and any
// temporary file a save might leave would appear here.
QString UserFolder() {
  return VelmQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(
      VelmQtPathUtils::getUserAppDataPathForProduct(kVelmProductAppManager));
}
// Test 64 checks that the config's own `userFile()` resolves to this same path.
QString UserFile() { return UserFolder() + QStringLiteral("/VelmConfig.json"); }

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test keeps running
// if the write fails.
void WriteUserFile(const QJsonObject& object) {
  ASSERT_TRUE(VelmTest::WriteFile(UserFile().toStdString(), QJsonDocument(object).toJson().toStdString()));
}

QJsonObject Bundle(const char* name, const QJsonArray& items) {
  return QJsonObject{{"class_id", name}, {"items", items}};
}

// A `value_type` of 1 marks a bool item. The display name simply repeats the name.
QJsonObject BoolItem(const char* name, bool value) {
  return QJsonObject{{"name", name}, {"display_name", name}, {"value_type", 1}, {"value", value}};
}

// A `value_type` of 2 marks an int item, which also needs a "values" array of choices.
// MissingMembersAndUnknownTypes shows an int item without it is rejected with 1016.
QJsonObject IntItem(const char* name, int value) {
  return QJsonObject{{"name", name}, {"display_name", name}, {"value_type", 2}, {"value", value}, {"values", QJsonArray()}};
}

// Because SetUp removes the user file first, a test that never writes one gets the defaults alone.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(UserFile());
    config = CoreRef<VelmConfig>::Adopt(new VelmConfig());
  }
  CoreRef<VelmConfig> config;
};

// Shared by First and Second. First appends "a" and Second appends "b", so sOrder shows which
// callbacks ran and in what order.
int sCalls = 0;
QStringList sOrder;
void First(VelmConfig*) { sOrder << "a"; ++sCalls; }
void Second(VelmConfig*) { sOrder << "b"; ++sCalls; }

TEST_F(ConfigTest, DefaultsLoadFromTheResource) {
  ASSERT_EQ(config->initialize(kVelmProductAppManager), 0);
  // The defaults hold two bundles: General at index 0 and Performance at index 1. Index 2 returns
  // nullptr.
  EXPECT_EQ(config->bundleCount(), 2u);
  EXPECT_EQ(config->userFile().path(), UserFile());
  bool flag = false;
  ASSERT_EQ(config->valueBool("General", "check_for_updates", flag), 0);
  EXPECT_TRUE(flag);
  int value = -1;
  ASSERT_EQ(config->valueInt("Performance", "cache_size", value), 0);
  EXPECT_EQ(value, 1024);
  // Unknown keys and keys of the other kind read 0 / false and write nothing.
  EXPECT_EQ(config->valueInt("Performance", "none", value), 0);
  EXPECT_EQ(value, 0);
  // Reading a bool item as int still returns 0 but gives value 0. The following setValueInt on it
  // also returns 0 and leaves the bool true.
  EXPECT_EQ(config->valueInt("General", "check_for_updates", value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(config->setValueInt("General", "check_for_updates", 5), 0);
  EXPECT_EQ(config->valueBool("General", "check_for_updates", flag), 0);
  EXPECT_TRUE(flag);
  LogCapture log;
  // An unknown bundle fails with 1016 for reads and writes alike, and the code is logged as "Event
  // (1016)".
  EXPECT_EQ(config->valueInt("Nope", "x", value), 1016);
  EXPECT_EQ(config->setValueBool("Nope", "x", true), 1016);
  EXPECT_NE(log.All().find("Event (1016)"), std::string::npos);
  EXPECT_EQ(config->configItem("General", "log_level")->displayName(), QStringLiteral("Log level"));
  EXPECT_EQ(config->configItem("General", "none"), nullptr);
  EXPECT_EQ(config->bundleAtIndex(1)->classId(), QStringLiteral("Performance"));
  EXPECT_EQ(config->bundleAtIndex(2), nullptr);
}

TEST_F(ConfigTest, UserFileOverridesOnlyWhatItHolds) {
  // A version-1 model that overrides two Performance items. Its unknown item and unknown bundle
  // are dropped: bundleCount stays 2 and General keeps its default.
  WriteUserFile(QJsonObject{{"class_id", "VelmConfigModel"},
                            {"version", 1},
                            {"children", QJsonArray{Bundle("Performance", {BoolItem("use_gpu", false),
                                                                           IntItem("cache_size", 4096),
                                                                           IntItem("unknown_item", 3)}),
                                                    Bundle("Unknown", {BoolItem("x", true)})}}});
  ASSERT_EQ(config->initialize(kVelmProductAppManager), 0);
  bool gpu = true;
  int cache = 0;
  bool updates = false;
  config->valueBool("Performance", "use_gpu", gpu);
  config->valueInt("Performance", "cache_size", cache);
  config->valueBool("General", "check_for_updates", updates);
  EXPECT_FALSE(gpu);
  EXPECT_EQ(cache, 4096);
  EXPECT_TRUE(updates);
  EXPECT_EQ(config->bundleCount(), 2u);
  EXPECT_EQ(config->configItem("Performance", "unknown_item"), nullptr);
}

TEST_F(ConfigTest, UserFileOfAnotherVersionOrBrokenIsIgnored) {
  const QJsonObject changed{{"class_id", "VelmConfigModel"},
                            {"children", QJsonArray{Bundle("Performance", {BoolItem("use_gpu", false)})}}};
  // Tries version 2 and no version at all. Each try uses a fresh object because the file is read
  // at `initialize`, and use_gpu keeps its default of true.
  for (const QJsonValue& version : {QJsonValue(2), QJsonValue(QJsonValue::Undefined)}) {
    QJsonObject file = changed;
    if (!version.isUndefined()) file.insert("version", version);
    WriteUserFile(file);
    CoreRef<VelmConfig> fresh = CoreRef<VelmConfig>::Adopt(new VelmConfig());
    ASSERT_EQ(fresh->initialize(kVelmProductAppManager), 0);
    bool gpu = false;
    fresh->valueBool("Performance", "use_gpu", gpu);
    EXPECT_TRUE(gpu);
  }
  // Unparsable JSON still lets `initialize` return 0, with the defaults in place.
  ASSERT_TRUE(VelmTest::WriteFile(UserFile().toStdString(), "{ not json"));
  ASSERT_EQ(config->initialize(kVelmProductAppManager), 0);
  bool gpu = false;
  config->valueBool("Performance", "use_gpu", gpu);
  EXPECT_TRUE(gpu);
}

TEST_F(ConfigTest, SaveWritesTheWholeModelAndCallsBack) {
  sCalls = 0;
  sOrder.clear();
  // Registrations are keyed by name, and the second "a" is ignored. "b" is registered first, yet
  // the expected order is a, b, the order of the names.
  EXPECT_EQ(config->registerCallback("b", &Second), 0);
  EXPECT_EQ(config->registerCallback("a", &First), 0);
  EXPECT_EQ(config->registerCallback("a", &Second), 0);  // the first registration stays

  // Before initialize there is no file to write.
  EXPECT_NE(config->save(), 0);
  EXPECT_EQ(sCalls, 0);

  ASSERT_EQ(config->initialize(kVelmProductAppManager), 0);
  ASSERT_EQ(config->setValueInt("Performance", "cache_size", 512), 0);
  ASSERT_EQ(config->save(), 0);
  EXPECT_EQ(sOrder, QStringList({"a", "b"}));

  const QByteArray bytes = QByteArray::fromStdString(VelmTest::ReadFile(UserFile().toStdString()));
  // Four spaces after a newline show the JSON was written indented.
  EXPECT_TRUE(bytes.contains("\n    "));  // indented
  const QJsonObject saved = QJsonDocument::fromJson(bytes).object();
  EXPECT_EQ(saved.value("version").toInt(), 1);
  // Neither display_name nor sort_alphabetically is written to the user file.
  for (const QJsonValue bundle : saved.value("children").toArray()) {
    EXPECT_FALSE(bundle.toObject().contains("display_name"));
    for (const QJsonValue item : bundle.toObject().value("items").toArray())
      EXPECT_FALSE(item.toObject().contains("sort_alphabetically"));
  }
  // No temporary file stays beside it.
  EXPECT_EQ(QDir(UserFolder()).entryList(QDir::Files | QDir::Hidden).filter("VelmConfig").size(), 1);

  // A new object reads the saved file, so 512 must survive the round trip.
  CoreRef<VelmConfig> reread = CoreRef<VelmConfig>::Adopt(new VelmConfig());
  ASSERT_EQ(reread->initialize(kVelmProductAppManager), 0);
  int cache = 0;
  reread->valueInt("Performance", "cache_size", cache);
  EXPECT_EQ(cache, 512);
}

// A save whose writes fail for real (a child process under a file-size limit smaller than
// the model, every write past it failing with EFBIG) answers Qt's write error, logs the file
// and the reason, calls no callback and leaves the user file as it was, with nothing beside it.
TEST_F(ConfigTest, ASaveThatCannotBeWrittenLeavesTheUserFileAsItWas) {
  ASSERT_EQ(config->initialize(kVelmProductAppManager), 0);
  ASSERT_EQ(config->setValueInt("Performance", "cache_size", 256), 0);
  const std::string before = "{\"user file\": \"as it was\"}\n";
  ASSERT_TRUE(VelmTest::WriteFile(UserFile().toStdString(), before));
  sCalls = 0;
  ASSERT_EQ(config->registerCallback("counted", &First), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogCapture log;
    // Soft and hard limits are both 8 bytes, far below the model's size.
    const rlimit limit{8, 8};
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    // The save's result is compared with Qt's numeric WriteError value.
    if (config->save() != static_cast<int>(QFileDevice::WriteError)) ::_exit(1);
    if (sCalls != 0) ::_exit(2);
    const std::string all = log.All();
    ::_exit(all.find("VelmConfig.json: File too large") != std::string::npos ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WIFEXITED fails if the child was killed by a signal instead of exiting.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not the write error, 2: a callback ran, 4: not logged";
  EXPECT_EQ(VelmTest::ReadFile(UserFile().toStdString()), before);
  EXPECT_EQ(QDir(UserFolder()).entryList(QDir::Files | QDir::Hidden).filter("VelmConfig").size(), 1);
  // Without the limit the same save replaces it.
  ASSERT_EQ(config->save(), 0);
  EXPECT_NE(VelmTest::ReadFile(UserFile().toStdString()), before);
}

// With no flag, choices are ordered by display name ("A", "b", "c"). With sort_alphabetically
// false, they keep file order ("b", "A", "c"). Loading into the same item again replaces its
// choices.
TEST(VelmConfigItem, ChoicesSortUnlessAskedNot) {
  const QJsonArray choices{QJsonObject{{"display_name", "b"}, {"value", 1}},
                           QJsonObject{{"display_name", "A"}, {"value", 2}},
                           QJsonObject{{"display_name", "c"}, {"value", 3}}};
  QJsonObject info{{"name", "n"}, {"display_name", "N"}, {"value_type", 2}, {"value", 2}, {"values", choices}};
  CoreRef<VelmConfigItemInt> item = CoreRef<VelmConfigItemInt>::Adopt(new VelmConfigItemInt());
  ASSERT_EQ(item->loadInfo(info), 0);
  QStringList names;
  // Each choice's first member is its display name.
  for (const auto& choice : item->values()) names << choice.first;
  EXPECT_EQ(names, QStringList({"A", "b", "c"}));
  info.insert("sort_alphabetically", false);
  ASSERT_EQ(item->loadInfo(info), 0);
  names.clear();
  for (const auto& choice : item->values()) names << choice.first;
  EXPECT_EQ(names, QStringList({"b", "A", "c"}));
}

// Each case loads a fresh bundle. A missing items, value, values or choice display_name gives
// 1016. An unknown value_type of 3 gives 1029. Two well-formed items give 0.
TEST(VelmConfigItem, MissingMembersAndUnknownTypes) {
  struct Case {
    QJsonObject bundle;
    int status;
  } cases[] = {
      {QJsonObject{{"class_id", "B"}}, 1016},
      {Bundle("B", {QJsonObject{{"name", "x"}}}), 1016},
      {Bundle("B", {QJsonObject{{"name", "x"}, {"display_name", "x"}, {"value_type", 3}, {"value", 1}}}), 1029},
      {Bundle("B", {QJsonObject{{"name", "x"}, {"display_name", "x"}, {"value_type", 1}}}), 1016},
      {Bundle("B", {QJsonObject{{"name", "x"}, {"display_name", "x"}, {"value_type", 2}, {"value", 1}}}), 1016},
      {Bundle("B", {QJsonObject{{"name", "x"}, {"display_name", "x"}, {"value_type", 2}, {"value", 1},
                                {"values", QJsonArray{QJsonObject{{"value", 1}}}}}}), 1016},
      {Bundle("B", {BoolItem("x", true), IntItem("y", 2)}), 0},
  };
  for (const Case& c : cases) {
    CoreRef<VelmConfigBundle> bundle = CoreRef<VelmConfigBundle>::Adopt(new VelmConfigBundle());
    // On failure, the bundle JSON is printed to show which case broke.
    EXPECT_EQ(bundle->loadInfo(nullptr, c.bundle), c.status) << QJsonDocument(c.bundle).toJson().toStdString();
  }
}

}  // namespace
