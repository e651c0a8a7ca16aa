#pragma once

#include <string>

struct timeval;

namespace lumo {

// The CAPI 2.0 library, loaded at run time (nothing links against it). By
// default the system's libcapi20.so.3; the environment variable
// LUMO_CAPI_LIBRARY or SetPath name another one (the simulated controller).
// The calls have the Linux signatures; on an unloaded library each reports
// "not installed" (0x1009) or fails.
class CapiLibrary {
 public:
  static constexpr const char* kDefaultPath = "libcapi20.so.3";
  static constexpr const char* kPathVariable = "LUMO_CAPI_LIBRARY";

  CapiLibrary() = default;
  ~CapiLibrary();
  CapiLibrary(const CapiLibrary&) = delete;
  CapiLibrary& operator=(const CapiLibrary&) = delete;

  // The library the next Load opens: the path set here, else the environment
  // variable, else kDefaultPath. An empty path clears the setting.
  static void SetPath(const std::string& path);
  static std::string Path();

  // Opens the library and looks up its entry points; false when the library
  // or one of the required entry points is missing. Registers a quiet debug
  // printer when the library has the hook, so that it writes nothing to
  // standard error (its lines go to the trace output instead).
  bool Load();
  // False when the library refuses to close; it then counts as still loaded.
  bool Unload();
  bool IsLoaded() const { return handle_ != nullptr; }

  unsigned Register(unsigned maxLogicalConnections, unsigned maxBDataBlocks,
                    unsigned maxBDataLength, unsigned* applicationId) const;
  unsigned Release(unsigned applicationId) const;
  unsigned PutMessage(unsigned applicationId, unsigned char* message) const;
  unsigned GetMessage(unsigned applicationId, unsigned char** message) const;
  unsigned IsInstalled() const;
  unsigned GetProfile(unsigned controller, unsigned char* buffer) const;
  // Copies the controller's manufacturer text (up to 64 bytes) into buffer;
  // false when the library gives none.
  bool GetManufacturer(unsigned controller, unsigned char* buffer) const;
  // Blocks until a message is waiting or the time-out passes (nullptr: no limit).
  unsigned WaitForMessage(unsigned applicationId, timeval* timeout) const;
  // A descriptor that becomes readable when a message is waiting; -1 if none.
  int FileNo(unsigned applicationId) const;

 private:
  using RegisterFn = unsigned (*)(unsigned, unsigned, unsigned, unsigned*);
  using ReleaseFn = unsigned (*)(unsigned);
  using PutMessageFn = unsigned (*)(unsigned, unsigned char*);
  using GetMessageFn = unsigned (*)(unsigned, unsigned char**);
  using IsInstalledFn = unsigned (*)();
  using GetProfileFn = unsigned (*)(unsigned, unsigned char*);
  using GetManufacturerFn = unsigned char* (*)(unsigned, unsigned char*);
  using VersionFn = unsigned (*)(unsigned, unsigned char*);
  using SerialNumberFn = unsigned char* (*)(unsigned, unsigned char*);
  using WaitForMessageFn = unsigned (*)(unsigned, timeval*);
  using FileNoFn = int (*)(unsigned);

  void ClearEntryPoints();

  void* handle_ = nullptr;
  RegisterFn register_ = nullptr;
  ReleaseFn release_ = nullptr;
  PutMessageFn putMessage_ = nullptr;
  GetMessageFn getMessage_ = nullptr;
  IsInstalledFn isInstalled_ = nullptr;
  GetProfileFn getProfile_ = nullptr;
  GetManufacturerFn getManufacturer_ = nullptr;
  // Looked up like the others but never called.
  VersionFn getVersion_ = nullptr;
  SerialNumberFn getSerialNumber_ = nullptr;
  // Optional: the receive thread waits on them when present.
  WaitForMessageFn waitForMessage_ = nullptr;
  FileNoFn fileNo_ = nullptr;
};

}  // namespace lumo
