/*
 * Tests how CUnZipArchive opens an archive, walks and reads its entries, extracts one entry,
 * unpacks the whole archive and deletes entries. Each test works in its own folder named after the
 * test. It writes an archive there with the ZipTest helpers and opens it in the fixture's fUnzip.
 * Any other call made before a successful openArchive gives UNZ_PARAMERROR. Most of the unpack
 * tests check a refusal: paths leaving the destination, duplicate names, sizes that do not match
 * the data, too little disk space, links, and a stop flag. They also check that a refused unpack
 * leaves nothing behind.
 */
#include "Base/CUnZipArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <ctime>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"
#include "LogCapture.h"
#include "TestRoot.h"
#include "ZipTestSupport.h"

namespace {

using namespace ZipTest;
using VelmTest::ReadFile;
using VelmTest::TestRoot;

class CUnZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder per test name keeps each test's archives and output apart from the others.
    fFolder = TestRoot() + "/unzip/" + info->name();
    ASSERT_TRUE(VelmTest::MakeEmptyDir(fFolder));
    fArchive = fFolder + "/test.zip";
  }

  // Writes the archive and opens it in fUnzip.
  void Open(const std::vector<Entry>& entries, const char* comment = nullptr) {
    // A failed ASSERT here returns only from Open. The calling test goes on, and its later checks
    // fail with an unopened archive.
    ASSERT_TRUE(WriteZip(fArchive, entries, comment));
    ASSERT_TRUE(fUnzip->openArchive(Str(fArchive)));
  }

  std::string Name() {
    auto name = CFRef<CFStringRef>::Adopt(fUnzip->getCurrentFileNameCopy());
    // Returns "(null)" when there is no current entry, so this state can be compared like a name.
    return name ? LogCapture::UTF8(name) : "(null)";
  }

  std::string fFolder;
  std::string fArchive;
  CoreRef<CUnZipArchive> fUnzip = CoreRef<CUnZipArchive>::Adopt(new CUnZipArchive());
};

// Processor time of the process, in seconds.
double ProcessorSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A chain of depth one-letter folders under top.
std::string Chain(const std::string& top, int depth) {
  std::string name = top;
  // Adds depth - 1 segments after top. For example, Chain("a", 3) is "a/d/d", three folders in
  // all.
  for (int i = 1; i < depth; ++i) name += "/d";
  return name;
}

// Uncompressed sizes are 5, 11 and 10000. One entry sits in a subfolder.
const std::vector<Entry> kThree = {{"a.txt", "alpha"}, {"dir/b.txt", "bravo bravo"}, {"c.bin", std::string(10000, 'c')}};

TEST_F(CUnZipArchiveTest, WalksEntriesInOrderAndKeepsTheLastAfterTheEnd) {
  Open(kThree);
  EXPECT_EQ(Name(), "(null)");
  UInt64 size = 7;
  // Right after opening there is no current entry. The call fails and clears size from 7 to 0.
  EXPECT_EQ(fUnzip->getCurrentFileUncompressedSize(size), -1);
  EXPECT_EQ(size, 0u);

  std::vector<std::string> names;
  std::vector<UInt64> sizes;
  // The walk stops at the first nonzero status. After the end, the current entry stays on the last
  // one, c.bin.
  for (int status = fUnzip->setFirstFileCurrent(); status == 0; status = fUnzip->setNextFileCurrent()) {
    names.push_back(Name());
    ASSERT_EQ(fUnzip->getCurrentFileUncompressedSize(size), 0);
    sizes.push_back(size);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "dir/b.txt", "c.bin"}));
  EXPECT_EQ(sizes, (std::vector<UInt64>{5, 11, 10000}));
  EXPECT_EQ(fUnzip->setNextFileCurrent(), UNZ_END_OF_LIST_OF_FILE);
  EXPECT_EQ(Name(), "c.bin");
}

TEST_F(CUnZipArchiveTest, LocatesEntriesCaseSensitively) {
  Open(kThree);
  struct Case {
    const char* name;
    int status;
  } cases[] = {{"dir/b.txt", 0}, {"DIR/B.TXT", UNZ_END_OF_LIST_OF_FILE}, {"missing", UNZ_END_OF_LIST_OF_FILE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fUnzip->setFileCurrent(Str(c.name)), c.status);
  }
  // The failed lookups kept the entry found first.
  EXPECT_EQ(Name(), "dir/b.txt");
  char buffer[64] = {};
  // Reads all 11 bytes in one call. The next call returns 0, marking the end of the entry.
  EXPECT_EQ(fUnzip->readCurrentFile(buffer, sizeof buffer), 11);
  EXPECT_EQ(std::string(buffer), "bravo bravo");
  EXPECT_EQ(fUnzip->readCurrentFile(buffer, sizeof buffer), 0);
}

TEST_F(CUnZipArchiveTest, EveryOperationAnswersBadParameterWithoutAnArchive) {
  char buffer[4];
  EXPECT_EQ(fUnzip->setFirstFileCurrent(), UNZ_PARAMERROR);
  EXPECT_EQ(fUnzip->setNextFileCurrent(), UNZ_PARAMERROR);
  EXPECT_EQ(fUnzip->setFileCurrent(Str("a")), UNZ_PARAMERROR);
  EXPECT_EQ(fUnzip->readCurrentFile(buffer, sizeof buffer), UNZ_PARAMERROR);
  EXPECT_EQ(fUnzip->unzipArchive(Str(fFolder + "/out")), UNZ_PARAMERROR);
  EXPECT_EQ(fUnzip->deleteFromArchive(Str("a")), UNZ_PARAMERROR);
  ASSERT_TRUE(VelmTest::WriteFile(fArchive, "not a zip archive"));
  // A file that is not an archive fails to open and leaves the object with no archive, as before.
  EXPECT_FALSE(fUnzip->openArchive(Str(fArchive)));
  EXPECT_EQ(fUnzip->setFirstFileCurrent(), UNZ_PARAMERROR);
}

TEST_F(CUnZipArchiveTest, ExtractsTheWholeEntryAfterAPartialRead) {
  Open(kThree);
  ASSERT_EQ(fUnzip->setFileCurrent(Str("c.bin")), 0);
  char buffer[100];
  // Reads only 100 of the 10000 bytes. Extraction then still writes the whole entry from its start
  // and replaces the old target.
  ASSERT_EQ(fUnzip->readCurrentFile(buffer, sizeof buffer), 100);
  const std::string target = fFolder + "/c.bin";
  ASSERT_TRUE(VelmTest::WriteFile(target, "old contents"));
  EXPECT_EQ(fUnzip->extractCurrentFile(URL(target)), 0);
  EXPECT_EQ(ReadFile(target), std::string(10000, 'c'));
  // Nothing but the archive and the file beside them: the temporary folder is gone.
  EXPECT_EQ(Listing(fFolder), (std::vector<std::string>{"c.bin", "test.zip"}));
}

TEST_F(CUnZipArchiveTest, UnzipsFoldersFilesModesAndInsideLinks) {
  Open({{"app/", "", kMadeByUnix, UnixMode(S_IFDIR | 0755) | 0x10},
        {"app/bin/run", "#!/bin/sh\n", kMadeByUnix, UnixMode(S_IFREG | 0755)},
        {"app/readme", "read me", kMadeByUnix, UnixMode(S_IFREG | 0644)},
        {"app/current", "bin", kMadeByUnix, UnixMode(S_IFLNK | 0777)},
        {"./empty/", ""},
        {"notes//deep/n.txt", "dos made"}});
  const std::string out = fFolder + "/out";
  EXPECT_EQ(fUnzip->unzipArchive(Str(out)), 0);
  EXPECT_EQ(ReadFile(out + "/app/bin/run"), "#!/bin/sh\n");
  // The link app/current → bin is made, so run can be reached through it.
  EXPECT_EQ(ReadFile(out + "/app/current/run"), "#!/bin/sh\n");
  EXPECT_EQ(ReadFile(out + "/notes/deep/n.txt"), "dos made");
  struct stat st;
  ASSERT_EQ(::stat((out + "/app/bin/run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0100, 0100u) << "the executable bit is kept";
  ASSERT_EQ(::stat((out + "/app/readme").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  ASSERT_EQ(::stat((out + "/empty").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"app", "empty", "notes"}));
}

TEST_F(CUnZipArchiveTest, RefusesDestinationEndingInSlash) {
  Open(kThree);
  // The trailing slash is refused before anything is created.
  EXPECT_EQ(fUnzip->unzipArchive(Str(fFolder + "/out/")), UNZ_PARAMERROR);
  EXPECT_FALSE(Exists(fFolder + "/out"));
}

// Entries that would land outside the destination are refused, and nothing is written
// outside it.
TEST_F(CUnZipArchiveTest, RefusesEntriesEscapingTheDestination) {
  const std::string outside = fFolder + "/outside";
  ASSERT_TRUE(VelmTest::MakeDirs(outside));
  struct Case {
    const char* label;
    Entry entry;
  } cases[] = {
      {"parent", {"../evil.txt", "x"}},
      {"nested parent", {"a/../../evil.txt", "x"}},
      {"absolute", {(outside + "/evil.txt").c_str(), "x"}},
      {"backslash", {"..\\evil.txt", "x"}},
      {"link up", {"up", "../outside", kMadeByUnix, UnixMode(S_IFLNK | 0777)}},
      {"absolute link", {"abs", "/tmp", kMadeByUnix, UnixMode(S_IFLNK | 0777)}},
      {"link through link", {"l/x", "../../outside", kMadeByUnix, UnixMode(S_IFLNK | 0777)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // &c - cases is the case's index, which gives every case a fresh output folder.
    const std::string out = fFolder + "/out-" + std::to_string(&c - cases);
    ASSERT_TRUE(WriteZip(fArchive, {{"first.txt", "ok"}, c.entry}));
    ASSERT_TRUE(fUnzip->openArchive(Str(fArchive)));
    LogCapture log;
    EXPECT_EQ(fUnzip->unzipArchive(Str(out)), UNZ_BADZIPFILE);
    EXPECT_FALSE(log.Lines().empty()) << "the refusal is logged";
    EXPECT_TRUE(Listing(outside).empty());
    EXPECT_FALSE(Exists(fFolder + "/evil.txt"));
    // first.txt is extracted before the bad entry, so entries ahead of a refused one stay written.
    EXPECT_EQ(ReadFile(out + "/first.txt"), "ok");
  }
}

// Of two entries of one name the last would win unseen: the archive is refused before
// anything is written.
TEST_F(CUnZipArchiveTest, RefusesTwoEntriesOfOneNameAndWritesNothing) {
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    int status;
  } cases[] = {
      {"the same name", {{"App/Info.plist", "build 101"}, {"b.txt", "b"}, {"App/Info.plist", "build 999"}},
       CUnZipArchive::kDuplicateEntry},
      {"the same path written otherwise", {{"App/Info.plist", "build 101"}, {"./App//Info.plist", "build 999"}},
       CUnZipArchive::kDuplicateEntry},
      {"a folder and a file", {{"App/", ""}, {"App", "a file"}}, CUnZipArchive::kDuplicateEntry},
      {"names differing in case", {{"App/Info.plist", "build 101"}, {"App/info.plist", "lower"}}, 0},
      {"a folder and a file in it", {{"App/", ""}, {"App/Info.plist", "build 101"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = fFolder + "/out-" + std::to_string(&c - cases);
    ASSERT_TRUE(WriteZip(fArchive, c.entries));
    ASSERT_TRUE(fUnzip->openArchive(Str(fArchive)));
    EXPECT_EQ(fUnzip->unzipArchive(Str(out)), c.status);
    if (c.status != 0) {
      // The whole archive is checked before any writing: even the destination folder is never
      // made.
      EXPECT_FALSE(Exists(out)) << "nothing is written";
    } else {
      EXPECT_EQ(ReadFile(out + "/App/Info.plist"), "build 101");
    }
  }
}

TEST_F(CUnZipArchiveTest, DoesNotWriteThroughALinkLeadingOutside) {
  const std::string outside = fFolder + "/outside";
  const std::string out = fFolder + "/out";
  ASSERT_TRUE(VelmTest::MakeDirs(outside));
  ASSERT_TRUE(VelmTest::MakeDirs(out));
  // A link already in the destination leads outside it. Writing an entry through this link is
  // refused.
  ASSERT_EQ(::symlink(outside.c_str(), (out + "/escape").c_str()), 0);
  Open({{"escape/evil.txt", "x"}});
  EXPECT_EQ(fUnzip->unzipArchive(Str(out)), UNZ_BADZIPFILE);
  EXPECT_TRUE(Listing(outside).empty());
}

TEST_F(CUnZipArchiveTest, ReplacesAFileLinkInsteadOfFollowingIt) {
  const std::string victim = fFolder + "/victim.txt";
  const std::string out = fFolder + "/out";
  ASSERT_TRUE(VelmTest::WriteFile(victim, "keep me"));
  ASSERT_TRUE(VelmTest::MakeDirs(out));
  ASSERT_EQ(::symlink(victim.c_str(), (out + "/a.txt").c_str()), 0);
  Open({{"a.txt", "new"}});
  // A link at a file's path is replaced. Its target keeps its contents.
  EXPECT_EQ(fUnzip->unzipArchive(Str(out)), 0);
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_EQ(ReadFile(out + "/a.txt"), "new");
}

// Archives whose central directory does not tell the truth about an entry's data.
TEST_F(CUnZipArchiveTest, WritesNoMoreThanTheDeclaredSizeAndChecksTheData) {
  const std::string bomb(1 << 20, '\0');
  const std::string head(100, '\0');
  struct Case {
    const char* label;
    std::string data;
    uLong declared;
    uLong crc;
    int status;
    size_t written;  // bytes of the extracted file, or 0 for none
  } cases[] = {
      {"inflates beyond its size", bomb, 100, Crc(head), 0, 100},
      {"inflates beyond, wrong checksum", bomb, 100, Crc(bomb), UNZ_CRCERROR, 0},
      {"shorter than declared", head, 5000, Crc(head), UNZ_BADZIPFILE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = fFolder + "/out-" + std::to_string(&c - cases);
    ASSERT_TRUE(WriteLyingZip(fArchive, "data.bin", c.data, c.declared, c.crc));
    ASSERT_TRUE(fUnzip->openArchive(Str(fArchive)));
    EXPECT_EQ(fUnzip->unzipArchive(Str(out)), c.status);
    if (c.written) {
      EXPECT_EQ(ReadFile(out + "/data.bin"), std::string(c.written, '\0'));
    } else {
      EXPECT_TRUE(Listing(out).empty()) << "no file and no temporary folder is left";
    }
  }
}

TEST_F(CUnZipArchiveTest, ArchiveLargerThanTheFreeSpaceWritesNothing) {
  // A small real entry, then enough entries declaring almost 4 GiB each to exceed the free
  // space of the disk (their data is tiny).
  struct statvfs disk;
  ASSERT_EQ(::statvfs(fFolder.c_str(), &disk), 0);
  // Enough entries to make the declared total more than the free space. For example, 10 GiB free
  // gives 10737418240 / 4294967294 = 2, plus 2, so 4 entries of almost 4 GiB each, about 16 GiB.
  const uint64_t entries = static_cast<uint64_t>(disk.f_frsize) * disk.f_bavail / 0xFFFFFFFEull + 2;
  // Guards against very large disks, which would make the archive too big to build.
  ASSERT_LT(entries, 100000u);
  zipFile zip = zipOpen64(fArchive.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  zip_fileinfo info{};
  const std::string data = "first";
  ASSERT_EQ(zipOpenNewFileInZip(zip, "first.txt", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION),
            ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
  ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  const std::string deflated = Deflate("huge");
  for (uint64_t i = 0; i < entries; ++i) {
    const std::string name = "huge" + std::to_string(i) + ".bin";
    // The final argument 1 writes raw, already deflated data. zipCloseFileInZipRaw then records
    // the declared size and checksum given to it.
    ASSERT_EQ(zipOpenNewFileInZip2(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, deflated.data(), static_cast<unsigned>(deflated.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZipRaw(zip, 0xFFFFFFFEul, Crc("huge")), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);

  ASSERT_TRUE(fUnzip->openArchive(Str(fArchive)));
  LogCapture log;
  // The space check comes before any writing: ENOSPC, and not even the parent folder out exists.
  EXPECT_EQ(fUnzip->unzipArchive(Str(fFolder + "/out/inner")), ENOSPC);
  EXPECT_FALSE(Exists(fFolder + "/out")) << "nothing is written, not even the folder";
  ASSERT_TRUE(VelmTest::MakeDirs(fFolder + "/existing"));
  // An existing destination folder is refused the same way and left empty.
  EXPECT_EQ(fUnzip->unzipArchive(Str(fFolder + "/existing")), ENOSPC);
  EXPECT_TRUE(Listing(fFolder + "/existing").empty());
}

TEST_F(CUnZipArchiveTest, ReplacesWhatAnEarlierUnpackLeftAndLeavesNoTemporaryFiles) {
  const std::string out = fFolder + "/out";
  Open({{"dir/a.txt", "first"}, {"dir/b.txt", "second"}, {"c.txt", "third"}});
  ASSERT_EQ(fUnzip->unzipArchive(Str(out)), 0);
  Open({{"dir/a.txt", "new first"}, {"dir/b.txt", ""}, {"c.txt", std::string(200000, 'c')}});
  // A second unpack over the first replaces each file, shrinking b.txt to empty and growing c.txt
  // to 200000 bytes. No temporary names are left in either folder.
  ASSERT_EQ(fUnzip->unzipArchive(Str(out)), 0);
  EXPECT_EQ(ReadFile(out + "/dir/a.txt"), "new first");
  EXPECT_EQ(ReadFile(out + "/dir/b.txt"), "");
  EXPECT_EQ(ReadFile(out + "/c.txt"), std::string(200000, 'c'));
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"c.txt", "dir"}));
  EXPECT_EQ(Listing(out + "/dir"), (std::vector<std::string>{"a.txt", "b.txt"}));
  // A folder where a file should go is refused, and left as it is.
  ASSERT_TRUE(VelmTest::MakeDirs(out + "/d.txt"));
  Open({{"d.txt", "file"}});
  // A folder where the file should go gives EISDIR, and the folder is left as it was.
  EXPECT_EQ(fUnzip->unzipArchive(Str(out)), EISDIR);
  EXPECT_TRUE(Listing(out + "/d.txt").empty());
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"c.txt", "d.txt", "dir"}));
}

TEST_F(CUnZipArchiveTest, DeletesEntriesIgnoringCaseAndKeepsTheRest) {
  Open({{"readme.txt", "read me"},
        {"bin/tool", "tool", kMadeByUnix, UnixMode(S_IFREG | 0755)},
        {"keep.txt", std::string(5000, 'k')}},
       "global comment");
  // The name matches readme.txt regardless of case. The rewritten archive keeps the other entries'
  // data, made-by value, Unix attributes and global comment.
  EXPECT_EQ(fUnzip->deleteFromArchive(Str("README.TXT")), 0);
  std::string comment;
  auto entries = ReadZip(fArchive, &comment);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.count("readme.txt"), 0u);
  EXPECT_EQ(entries["keep.txt"].data, std::string(5000, 'k'));
  EXPECT_EQ(entries["bin/tool"].data, "tool");
  EXPECT_EQ(entries["bin/tool"].madeBy, kMadeByUnix);
  EXPECT_EQ(entries["bin/tool"].externalAttributes, UnixMode(S_IFREG | 0755));
  EXPECT_EQ(comment, "global comment");
  EXPECT_EQ(Listing(fFolder), (std::vector<std::string>{"test.zip"}));
  // This object still reads the archive as it was opened.
  EXPECT_EQ(fUnzip->setFileCurrent(Str("readme.txt")), 0);
}

TEST_F(CUnZipArchiveTest, DeletingNamesThatMatchNothingLeavesTheArchiveAlone) {
  Open(kThree);
  const std::string before = ReadFile(fArchive);
  const void* one[] = {CFSTR("nothing.txt")};
  auto names = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, one, 1, &kCFTypeArrayCallBacks));
  auto empty = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
  // Names that match nothing succeed and leave the file byte for byte the same. An empty or null
  // array is a bad parameter.
  EXPECT_EQ(fUnzip->deleteFromArchive(names), 0);
  EXPECT_EQ(fUnzip->deleteFromArchive(empty), UNZ_PARAMERROR);
  EXPECT_EQ(fUnzip->deleteFromArchive(static_cast<CFArrayRef>(nullptr)), UNZ_PARAMERROR);
  EXPECT_EQ(ReadFile(fArchive), before);
  EXPECT_EQ(Listing(fFolder), (std::vector<std::string>{"test.zip"}));
}

// Each entry's folders are made once, relative to the folder before: deep chains cost work
// in proportion to their names (they took minutes when every prefix was resolved again).
TEST_F(CUnZipArchiveTest, DeepFolderChainsExtractInTimeLinearInTheirNames) {
  struct Case {
    const char* label;
    std::vector<Entry> entries;
  } cases[] = {
      {"one chain 1,500 deep", {{Chain("a", 1500) + "/f.txt", "deep"}}},
      {"four chains 1,000 deep",
       {{Chain("a", 1000) + "/f.txt", "a"},
        {Chain("b", 1000) + "/f.txt", "b"},
        {Chain("a", 1000) + "/g.txt", "a again"},
        {Chain("c", 999) + "/", ""}}},
      {"a link at the bottom", {{Chain("a", 1500) + "/up", "../../f", kMadeByUnix, UnixMode(S_IFLNK | 0777)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = fFolder + "/out-" + std::to_string(&c - cases);
    ASSERT_TRUE(WriteZip(fArchive, c.entries));
    ASSERT_TRUE(fUnzip->openArchive(Str(fArchive)));
    const double start = ProcessorSeconds();
    EXPECT_EQ(fUnzip->unzipArchive(Str(out)), 0);
    // A bound for liveness under the sanitizers; the old walk took about a minute even
    // without them.
    EXPECT_LT(ProcessorSeconds() - start, 10.0);
    for (const Entry& entry : c.entries) {
      struct stat st;
      // Prints the name's length rather than the name, which is thousands of characters long. For
      // example, Chain("a", 1500) + "/f.txt" is 1 + 2 x 1499 + 6 = 3005 characters.
      ASSERT_EQ(::lstat((out + "/" + entry.name).c_str(), &st), 0) << entry.name.size();
      // Folder entries and links have no contents to compare. For them, the lstat above is the
      // only check.
      if (entry.name.back() != '/' && !S_ISLNK(st.st_mode)) {
        EXPECT_EQ(ReadFile(out + "/" + entry.name), entry.data);
      }
    }
  }
}

// A folder chain never passes through a symbolic link, inside or out, and a link is made
// only when what it resolves to, following the links already there, stays inside.
TEST_F(CUnZipArchiveTest, RefusesChainsThroughLinksAndLinksResolvingOutside) {
  const std::string outside = fFolder + "/outside";
  ASSERT_TRUE(VelmTest::MakeDirs(outside + "/x"));
  struct Case {
    const char* label;
    std::vector<Entry> entries;
  } cases[] = {
      {"folder through an inside link",
       {{"real/", ""}, {"alias", "real", kMadeByUnix, UnixMode(S_IFLNK | 0777)}, {"alias/f.txt", "x"}}},
      {"folder entry through a link",
       {{"real/", ""}, {"alias", "real", kMadeByUnix, UnixMode(S_IFLNK | 0777)}, {"alias/sub/", ""}}},
      {"link through the link leading outside", {{"via", "escape/x", kMadeByUnix, UnixMode(S_IFLNK | 0777)}}},
      {"link through a relative link climbing out", {{"sub/via", "../up/x", kMadeByUnix, UnixMode(S_IFLNK | 0777)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = fFolder + "/out-" + std::to_string(&c - cases);
    ASSERT_TRUE(VelmTest::MakeDirs(out));
    // Every case's output folder starts with two links leading outside: an absolute one, escape,
    // and a relative one, up.
    ASSERT_EQ(::symlink(outside.c_str(), (out + "/escape").c_str()), 0);
    ASSERT_EQ(::symlink("../outside", (out + "/up").c_str()), 0);
    ASSERT_TRUE(WriteZip(fArchive, c.entries));
    ASSERT_TRUE(fUnzip->openArchive(Str(fArchive)));
    EXPECT_EQ(fUnzip->unzipArchive(Str(out)), UNZ_BADZIPFILE);
    EXPECT_FALSE(Exists(out + "/real/f.txt"));
    EXPECT_FALSE(Exists(out + "/real/sub"));
    EXPECT_FALSE(Exists(out + "/via"));
    EXPECT_FALSE(Exists(out + "/sub/via"));
    // outside still holds only its own x, so nothing was made through a link.
    EXPECT_EQ(Listing(outside), (std::vector<std::string>{"x"}));
  }
}

TEST_F(CUnZipArchiveTest, AStopFlagEndsTheUnpackWithCancelled) {
  std::atomic<bool> stop{true};
  fUnzip->setStopFlag(&stop);
  const std::string out = fFolder + "/out";
  Open(kThree);
  // A flag already set cancels before any entry is written. Extracting a single entry stops the
  // same way, leaving no file.
  EXPECT_EQ(fUnzip->unzipArchive(Str(out)), kVelmErrCancelled);
  EXPECT_TRUE(Listing(out).empty());
  ASSERT_EQ(fUnzip->setFileCurrent(Str("c.bin")), 0);
  EXPECT_EQ(fUnzip->extractCurrentFile(URL(fFolder + "/c.bin")), kVelmErrCancelled);
  EXPECT_FALSE(Exists(fFolder + "/c.bin"));

  // Set while the unpack runs: it ends there, short of the last entry.
  std::vector<Entry> entries;
  // 200 entries, each a chain of 100 folders, give the unpack enough work for the flag to be set
  // while it runs.
  for (int i = 0; i < 200; ++i) entries.push_back({Chain("t" + std::to_string(i), 100) + "/f", "x"});
  Open(entries);
  stop = false;
  std::thread stopper([&] {
    // Polls every 200 microseconds until the first entry's folder appears, giving up after 100000
    // polls (about 20 seconds), then sets the flag.
    for (int wait = 0; wait < 100000 && !Exists(out + "/t0"); ++wait)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    stop = true;
  });
  EXPECT_EQ(fUnzip->unzipArchive(Str(out)), kVelmErrCancelled);
  stopper.join();
  EXPECT_FALSE(Exists(out + "/t199"));
  fUnzip->setStopFlag(nullptr);
  // With the flag cleared, a new unpack over the partial output finishes and writes the last
  // entry.
  EXPECT_EQ(fUnzip->unzipArchive(Str(out)), 0);
  EXPECT_EQ(ReadFile(out + "/" + entries.back().name), "x");
}

}  // namespace
