/*
 * Binds a CAPI shared library at run time and forwards calls through function pointers looked up
 * in it. Load takes the file name from Path, opens it and fills the pointers; Unload closes it and
 * clears them. Each forwarding method tests its pointer first, so a call without a loaded library
 * yields capi::kNotInstalled, false or -1. The handle and pointers have no lock here, so callers
 * must keep Load and Unload apart from running calls.
 */
#include "capi/capi_library.h"

#include <dlfcn.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "capi/capi_message.h"
#include "platform/trace.h"

namespace lumo {

namespace {

std::mutex g_pathMutex;
std::string g_path;

// The library's debug printer hook: (file, line, function, format, arguments).
using DebugPrinter = int (*)(const char*, int, const char*, const char*, va_list);
using RegisterDebugPrinterFn = void (*)(DebugPrinter);

// Sends the library's debug output to the trace; text beyond 511 characters is cut to fit the
// buffer with its terminator.
int QuietDebugPrinter(const char* /*file*/, int /*line*/, const char* /*function*/,
                      const char* format, va_list arguments) {
  if (!TraceEnabled() || !format) return 0;
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  Trace("CAPI library: %s", text);
  return 0;
}

template <typename Fn>
Fn Lookup(void* handle, const char* name) {
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

CapiLibrary::~CapiLibrary() {
  Unload();
}

void CapiLibrary::SetPath(const std::string& path) {
  std::lock_guard lock(g_pathMutex);
  g_path = path;
}

// The path from SetPath wins, then a non-empty environment variable, then the default.
std::string CapiLibrary::Path() {
  {
    std::lock_guard lock(g_pathMutex);
    if (!g_path.empty()) return g_path;
  }
  if (const char* path = std::getenv(kPathVariable); path && *path) return path;
  return kDefaultPath;
}

bool CapiLibrary::Load() {
  // A path set while a library is loaded takes effect only after Unload and another Load.
  if (handle_) return true;
  const std::string path = Path();
  // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
  // library's symbols out of later lookups by other libraries.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* error = dlerror();
    Trace("CAPI library %s not loaded: %s\n", path.c_str(), error ? error : "");
    return false;
  }
  register_ = Lookup<RegisterFn>(handle_, "capi20_register");
  release_ = Lookup<ReleaseFn>(handle_, "capi20_release");
  putMessage_ = Lookup<PutMessageFn>(handle_, "capi20_put_message");
  getMessage_ = Lookup<GetMessageFn>(handle_, "capi20_get_message");
  isInstalled_ = Lookup<IsInstalledFn>(handle_, "capi20_isinstalled");
  getProfile_ = Lookup<GetProfileFn>(handle_, "capi20_get_profile");
  getManufacturer_ = Lookup<GetManufacturerFn>(handle_, "capi20_get_manufacturer");
  getVersion_ = Lookup<VersionFn>(handle_, "capi20_get_version");
  getSerialNumber_ = Lookup<SerialNumberFn>(handle_, "capi20_get_serial_number");
  waitForMessage_ = Lookup<WaitForMessageFn>(handle_, "capi20_waitformessage");
  fileNo_ = Lookup<FileNoFn>(handle_, "capi20_fileno");
  // Version, serial number, wait and file number are not tested here: a library without them still
  // loads, and their pointers stay null.
  if (!register_ || !release_ || !putMessage_ || !getMessage_ || !isInstalled_ || !getProfile_ ||
      !getManufacturer_) {
    Trace("CAPI library %s lacks an entry point\n", path.c_str());
    dlclose(handle_);
    handle_ = nullptr;
    ClearEntryPoints();
    return false;
  }
  // The printer hook is optional too, and is installed only once the required entry points are
  // known to exist.
  if (auto registerPrinter = Lookup<RegisterDebugPrinterFn>(handle_, "register_dbg_vprintf")) {
    registerPrinter(&QuietDebugPrinter);
  }
  return true;
}

bool CapiLibrary::Unload() {
  if (!handle_) return true;
  // When closing fails, the handle and pointers stay as they were, so Unload can be called again.
  if (dlclose(handle_) != 0) return false;
  handle_ = nullptr;
  ClearEntryPoints();
  return true;
}

void CapiLibrary::ClearEntryPoints() {
  register_ = nullptr;
  release_ = nullptr;
  putMessage_ = nullptr;
  getMessage_ = nullptr;
  isInstalled_ = nullptr;
  getProfile_ = nullptr;
  getManufacturer_ = nullptr;
  getVersion_ = nullptr;
  getSerialNumber_ = nullptr;
  waitForMessage_ = nullptr;
  fileNo_ = nullptr;
}

unsigned CapiLibrary::Register(unsigned maxLogicalConnections, unsigned maxBDataBlocks,
                               unsigned maxBDataLength, unsigned* applicationId) const {
  if (!register_) return capi::kNotInstalled;
  return register_(maxLogicalConnections, maxBDataBlocks, maxBDataLength, applicationId);
}

unsigned CapiLibrary::Release(unsigned applicationId) const {
  return release_ ? release_(applicationId) : capi::kNotInstalled;
}

unsigned CapiLibrary::PutMessage(unsigned applicationId, unsigned char* message) const {
  return putMessage_ ? putMessage_(applicationId, message) : capi::kNotInstalled;
}

unsigned CapiLibrary::GetMessage(unsigned applicationId, unsigned char** message) const {
  return getMessage_ ? getMessage_(applicationId, message) : capi::kNotInstalled;
}

unsigned CapiLibrary::IsInstalled() const {
  return isInstalled_ ? isInstalled_() : capi::kNotInstalled;
}

unsigned CapiLibrary::GetProfile(unsigned controller, unsigned char* buffer) const {
  return getProfile_ ? getProfile_(controller, buffer) : capi::kNotInstalled;
}

bool CapiLibrary::GetManufacturer(unsigned controller, unsigned char* buffer) const {
  // The entry point reports success by a non-null pointer, which is reduced to a bool here; the
  // text itself is left in buffer.
  return getManufacturer_ && getManufacturer_(controller, buffer) != nullptr;
}

unsigned CapiLibrary::WaitForMessage(unsigned applicationId, timeval* timeout) const {
  return waitForMessage_ ? waitForMessage_(applicationId, timeout) : capi::kNotInstalled;
}

int CapiLibrary::FileNo(unsigned applicationId) const {
  return fileNo_ ? fileNo_(applicationId) : -1;
}

}  // namespace lumo
