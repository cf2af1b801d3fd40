// A program that leaks 4 KiB inside a timer's slot, under the event loop, as nearly all of the
// client's code runs. The sanitiser build runs it with the project's leak suppressions and
// expects LeakSanitizer to report the leak with this slot in its stack: a suppression that
// matched any Qt frame below the slot would hide it, and this test would fail.
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>

namespace {

// Kept out of line so that its name stands in the leak report's stack.
[[gnu::noinline]] void leakFourKibInASlot() {
  void* volatile block = std::malloc(4096);
  std::memset(block, 0x5a, 4096);
  block = nullptr;  // the last pointer to the block is gone
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTimer::singleShot(0, &app, [] {
    leakFourKibInASlot();
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}
