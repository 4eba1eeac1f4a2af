#pragma once
// Each test process runs inside its own temporary root: HOME, the XDG folders and
// TMPDIR point below it, and TZ is fixed, so tests never touch the real home and
// may run in parallel.
#include <string>

namespace VelmTest {

// A test's child process started with this variable naming the parent's root works in that
// root (the same home, data and registry) and leaves it in place at its end.
constexpr char kSharedTestRoot[] = "VELM_SHARED_TEST_ROOT";

// Creates the root and points the environment at it. Called once by the test main.
void SetUpTestRoot();
// Removes the root and everything below it (unless VELM_KEEP_TEST_ROOT is set, or the root
// is a parent's).
void TearDownTestRoot();

// The root folder of this test process (no trailing slash).
const std::string& TestRoot();

// Writes a whole file, creating missing parent folders. Returns false on failure.
bool WriteFile(const std::string& path, const std::string& contents);
// Reads a whole file; an empty string when it cannot be read.
std::string ReadFile(const std::string& path);
// Creates a folder and its parents.
bool MakeDirs(const std::string& path);
// Makes path an empty folder: whatever an earlier test left there (a run may repeat its
// tests in one process) is removed first.
bool MakeEmptyDir(const std::string& path);

}  // namespace VelmTest
