// Worker threads started with the asynchronous signals blocked.
#include "worker_thread.h"

#include <pthread.h>
#include <signal.h>

#include "writers.h"

namespace platform {

std::thread StartWorkerThread(std::function<void()> body) {
  // A new thread inherits the mask of the thread that starts it.
  sigset_t blocked, previous;
  sigfillset(&blocked);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
  sigaddset(&blocked, LeaseSignal());  // among the rest; the rule that matters
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  try {
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
}

}  // namespace platform
