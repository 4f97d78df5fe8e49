/*
 * Tests the descriptor owner and the read and write loops against real pipes and a temporary file.
 * The write tests set up conditions a single system call does not get past: signals, a slow
 * reader, and a reader that is gone. They change signal handling for the whole process, so each
 * puts the previous action back. The read test contrasts reading up to the end of the file with
 * reading an exact count at an offset.
 */
#include "platform/core/host_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

namespace {

// F_GETFD fails for a number that is not open. The answer holds only until something else is
// opened, because the system reuses free numbers.
bool isOpen(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesOnceKeepingErrnoAndHandsOverOnRelease) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  {
    kv::FileDescriptor reader(pipeEnds[0]);
    kv::FileDescriptor moved = std::move(reader);
    EXPECT_FALSE(reader.valid());
    // Set just before the block ends, so the destructors run with an error pending that they must
    // preserve.
    errno = ENOSPC;
  }
  EXPECT_EQ(errno, ENOSPC) << "the close on the way out kept the error";
  EXPECT_FALSE(isOpen(pipeEnds[0]));

  kv::FileDescriptor writer(pipeEnds[1]);
  // release() gives up ownership, so the assignment finds nothing to close in writer and the same
  // number stays open.
  writer = kv::FileDescriptor(writer.release());
  EXPECT_TRUE(isOpen(pipeEnds[1])) << "released and taken back, not closed";
  writer = kv::FileDescriptor();
  EXPECT_FALSE(isOpen(pipeEnds[1])) << "assigning over it closes it";
}

// An empty handler is enough: a caught signal interrupts write(), whereas the default action of
// SIGALRM would end the process.
void onAlarm(int) {}

// Signals that interrupt the writer midway (a pipe that a slow reader drains)
// give short writes and EINTR; every byte still arrives, in order.
TEST(WriteAll, GoesOnAfterInterruptionsAndShortWrites) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  kv::FileDescriptor reader(pipeEnds[0]);
  kv::FileDescriptor writer(pipeEnds[1]);
  // Four megabytes are far more than a pipe holds by default, so the writer has to wait for the
  // reader again and again.
  std::string sent(4 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // The pattern repeats every 251 bytes, a prime, so a lost, repeated or swapped block does not
    // line up with it.
    sent[i] = static_cast<char>(i * 7 % 251);
  }

  struct sigaction action {};
  action.sa_handler = onAlarm;  // no SA_RESTART: the write is cut short
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  // The reader thread starts with the alarm blocked, so only the writer sees it.
  ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  std::string received;
  std::thread drain([&] {
    char block[1000];
    ssize_t count;
    while ((count = ::read(reader.get(), block, sizeof block)) > 0) {
      received.append(block, static_cast<std::size_t>(count));
      ::usleep(10);
    }
  });
  ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  // The first alarm and each one after it come 200 microseconds apart.
  struct itimerval often {
    {0, 200}, { 0, 200 }
  };
  ::setitimer(ITIMER_REAL, &often, nullptr);

  bool written = kv::writeAll(writer.get(), sent.data(), sent.size());

  struct itimerval stop {};
  ::setitimer(ITIMER_REAL, &stop, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  // Closing the write end gives the reader its end of file; without it the loop in the thread
  // would not finish and join() would wait forever.
  writer = kv::FileDescriptor();
  drain.join();
  EXPECT_TRUE(written);
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST(WriteAll, ReportsARefusalWithItsError) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  kv::FileDescriptor writer(pipeEnds[1]);
  { kv::FileDescriptor reader(pipeEnds[0]); }
  struct sigaction ignore {};
  // By default SIGPIPE would end the process. When it is ignored, the write fails with EPIPE
  // instead.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);
  errno = 0;
  EXPECT_FALSE(kv::writeAll(writer.get(), "x", 1));
  EXPECT_EQ(errno, EPIPE);
  ::sigaction(SIGPIPE, &previous, nullptr);
}

// Reads stop at the end of the file; reads at an offset want every byte.
TEST(ReadAll, StopsAtTheEndAndAtAnOffsetWantsEveryByte) {
  // A writable array, because mkstemp() puts the chosen name in place of the X's.
  char path[] = "/tmp/kv_host_io.XXXXXX";
  kv::FileDescriptor file(::mkstemp(path));
  ASSERT_TRUE(file.valid());
  ::unlink(path);
  // Six bytes at offset 2 make a file of eight. The write leaves the file position at 0, where the
  // readAll() below starts.
  ASSERT_TRUE(kv::writeAllAt(file.get(), "abcdef", 6, 2));

  char bytes[16] = {};
  std::size_t done = 99;
  EXPECT_TRUE(kv::readAll(file.get(), bytes, sizeof bytes, done));
  EXPECT_EQ(done, 8u) << "the hole before the offset reads as zeros";
  EXPECT_TRUE(kv::readAllAt(file.get(), bytes, 4, 4));
  EXPECT_EQ(std::string(bytes, 4), "cdef");
  // Four bytes from offset 6 would need ten, and the file has eight. Unlike readAll(), a partial
  // read counts as a failure here.
  EXPECT_FALSE(kv::readAllAt(file.get(), bytes, 4, 6)) << "the file ends before them";
}

}  // namespace
