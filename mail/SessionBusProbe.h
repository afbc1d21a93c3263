#pragma once

#include <functional>
#include <string>

class QObject;

namespace pravolix::mail {

// The reason given when a store (or the bus under it) keeps silent.
inline constexpr const char* kStoreDidNotAnswer = "the credential store did not answer";

// Every credential store on Linux lives behind the session bus, and a bus
// that takes a connection and never answers would hold QtDBus's own bus
// thread for good (and with it the process's end). So before a store is
// asked, a connection of our own says hello to the bus, closed after
// `waitMs`. Called on the thread of `context`, whose event loop watches the
// connection; nothing waits on it. `done` runs once, on that thread, with an
// empty text when the bus answered, or the reason it did not (at once when
// no bus is there); never after `context` is gone.
//
// With `andOneCall`, the bus must also answer one call of its own after the
// hello (as every client's first request would), so a bus that greets and
// then keeps silent counts as silent too.
void probeSessionBus(QObject* context, int waitMs, std::function<void(std::string)> done,
                     bool andOneCall = false);

}  // namespace pravolix::mail
