// The stand-ins' one way of taking the end signals: the handler for SIGINT,
// SIGQUIT, SIGTERM and SIGHUP, each unless it was ignored when the stand-in
// started (a run in the background, nohup), with the signal's sender given.
#pragma once

#include <signal.h>

inline void HandleEndSignals(void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(signalNumber, nullptr, &old);
    if (old.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  }
}
