// The one machine that KVMENU and the programs it starts share.
//
// On DOS the screen, the mouse, the keyboard buffer and the current drive
// belong to the machine, not to a program. Here they live in one shared
// mapping: the first process creates it, and every child inherits it through
// the descriptor named in KV_MACHINE.
#pragma once

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/core/host_io.h"
#include "platform/dosfs/dos_state.h"
#include "platform/dosfs/kept_names.h"
#include "platform/input/input_state.h"
#include "platform/terminal/terminal_state.h"
#include "platform/video/video_memory.h"
#include "platform/window/window_state.h"

namespace kv {

struct MachineState {
  std::uint64_t magic;
  std::uint64_t size;
  pthread_mutex_t mutex;  // process-shared, robust
  VideoMemory video;
  InputState input;
  DosState dos;
  TerminalState terminal;
  WindowState window;
  KeptNameTable keptNames;
};

class Machine {
 public:
  // The machine of this process: the inherited one, or a fresh one. Asked
  // many times a DOS call: the machine made already is answered inline.
  static Machine& instance() { return current_ != nullptr ? *current_ : made(); }
  // Whether this process has its machine yet (instance() would make one).
  static bool exists();

  MachineState& state() { return *state_; }
  int descriptor() const { return fd_.get(); }
  // True when this process made the machine (it owns the terminal).
  bool created() const { return created_; }

  // Serialises access from the processes sharing the machine.
  class Lock {
   public:
    explicit Lock(Machine& machine);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pthread_mutex_t* mutex_;
  };

  // The lock for a thread that must never wait for it for good (the program
  // may end holding it while its end waits for that thread): tried for at
  // most patience, then given up.
  class TryLock {
   public:
    TryLock(Machine& machine, std::chrono::milliseconds patience);
    ~TryLock();
    TryLock(const TryLock&) = delete;
    TryLock& operator=(const TryLock&) = delete;
    bool locked() const { return locked_; }

   private:
    pthread_mutex_t* mutex_;
    bool locked_ = false;
  };

  // Drops the machine of this process so the next instance() makes a fresh
  // one (tests start every case on a new machine).
  static void resetForTesting();

  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

 private:
  Machine();
  static Machine& made();
  void createFresh();
  bool attach(int fd);

  MachineState* state_ = nullptr;
  FileDescriptor fd_;
  bool created_ = false;
  static inline Machine* current_ = nullptr;
};

// Per-process set-up of each module, run once this process has its machine.
void startVideoProcess();
void startInputProcess();
void startDosProcess();
void startWindowProcess();
void startTerminalProcess();
// What a process keeps pointing into the machine lets go of it, before the
// machine's mapping goes.
void endWindowProcess();
void endTerminalProcess();

inline MachineState& machine() { return Machine::instance().state(); }

// KV_KEYS or KV_KEYS_FILE is set.
bool keyScriptSet();
// True when the machine never touches the terminal: a key script is set, or
// standard input or output is not a terminal.
bool headless();

// Work to do when this process ends, however it ends normally: the final
// screen dump, restoring the terminal. Run last-registered first.
void onProcessEnd(void (*hook)());
// Runs the end hooks once (also called from exit and from normal return).
void runProcessEndHooks();

}  // namespace kv
