// DOS error codes and the run-time's errno values that go with them.
#pragma once

namespace kv {

enum class [[nodiscard]] DosError : unsigned{
    none = 0,
    fileNotFound = 2,
    pathNotFound = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidHandle = 6,
    invalidAccess = 12,
    invalidDrive = 15,
    currentDirectory = 16,
    notSameDevice = 17,
    noMoreFiles = 18,
    writeProtect = 19,
    notReady = 21,
    generalFailure = 31,
    invalidDiskChange = 34,
    diskFull = 39,
    fileExists = 80,
};

// The errno the run-time set for a DOS error.
int errnoFor(DosError error);

// The DOS error a host call's errno stands for.
DosError dosErrorForHost(int hostErrno);

// Records the error as the run-time did (_doserrno and errno) and returns its code.
unsigned reportDosError(DosError error);

}  // namespace kv

// Returns from the calling function with the DOS error of the call, if it failed.
#define KV_RETURN_IF_ERROR(...)                                                        \
  do {                                                                                 \
    if (::kv::DosError kvFailure = (__VA_ARGS__); kvFailure != ::kv::DosError::none) { \
      return kvFailure;                                                                \
    }                                                                                  \
  } while (false)
