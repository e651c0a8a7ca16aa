// The system's CAPI library without a controller driver: a quiet fallback.
#include "capi/capi_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "capi/device_capi_client.h"

namespace lumo {
namespace {

// Collects what is written to standard error while it lives.
class StderrCapture {
 public:
  // Members are initialised in the order of their declaration, and the original descriptor has to
  // be duplicated before dup2 replaces it. The flush in between sends text already buffered to the
  // old target instead of into the capture.
  StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    Restore();
    std::fclose(file_);
  }
  // Restoring first flushes what is still buffered into the file and ends the capture. Only then
  // is the file read from its start, so a second call returns the same text.
  std::string Text() {
    Restore();
    std::string text;
    std::rewind(file_);
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text += static_cast<char>(c);
    return text;
  }

 private:
  // Runs from Text and again from the destructor; saved_ = -1 marks the work as done, so the
  // descriptor is not closed twice.
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

TEST(CapiLibrary, SystemLibraryWithoutDriverFallsBackQuietly) {
  // This probe separates two cases that would look alike to Init: a library that is not there,
  // which fails the test with a hint, and one that loads but finds no driver.
  void* present = dlopen(CapiLibrary::kDefaultPath, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(present, nullptr) << "libcapi20.so.3 is missing: install libcapi20-3 (scripts/deps.sh)";
  dlclose(present);
  CapiLibrary::SetPath(CapiLibrary::kDefaultPath);

  DeviceCapiClient client;
  StderrCapture capture;
  std::uint32_t application = 0;
  const bool initialised = client.Init(&application);
  // Taken before the checks, so standard error is back in its place while they run.
  const std::string written = capture.Text();
  CapiLibrary::SetPath("");

  EXPECT_FALSE(initialised);
  EXPECT_EQ(client.State(), CapiState::kNotLoaded);
  EXPECT_EQ(written, "") << "the library's debug lines must not reach standard error";
}

TEST(CapiLibrary, MissingLibraryOrEntryPointIsNotLoaded) {
  CapiLibrary::SetPath("/nonexistent/libcapi20-none.so");
  CapiLibrary missing;
  EXPECT_FALSE(missing.Load());
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.IsInstalled(), capi::kNotInstalled);

  // A second kind of failure: dlopen succeeds, so Load has to notice the absent entry points
  // itself, and IsLoaded must not report the opened library as usable.
  CapiLibrary::SetPath("libc.so.6");  // loads, but offers no CAPI
  CapiLibrary foreign;
  EXPECT_FALSE(foreign.Load());
  EXPECT_FALSE(foreign.IsLoaded());
  CapiLibrary::SetPath("");
}

TEST(CapiLibrary, PathComesFromTheSettingThenTheEnvironment) {
  CapiLibrary::SetPath("");
  // The environment of the test run may already hold the variable, which would hide the default.
  unsetenv(CapiLibrary::kPathVariable);
  EXPECT_EQ(CapiLibrary::Path(), CapiLibrary::kDefaultPath);
  setenv(CapiLibrary::kPathVariable, "/opt/x/libcapi20.so", 1);
  EXPECT_EQ(CapiLibrary::Path(), "/opt/x/libcapi20.so");
  // The variable is still set at this point, so the result shows that the setting wins over it.
  CapiLibrary::SetPath("/tmp/set.so");
  EXPECT_EQ(CapiLibrary::Path(), "/tmp/set.so");
  CapiLibrary::SetPath("");
  unsetenv(CapiLibrary::kPathVariable);
}

}  // namespace
}  // namespace lumo
