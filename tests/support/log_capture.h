#pragma once

// Records log lines for a test while it lives, and puts the previous outlet back afterwards:
// the process logger's lines (LogCapture), the in-app application log (AppLogCapture) or the
// console writer's lines (ConsoleLogCapture). Also a recorder of toasts.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "foundation/logger.h"
#include "foundation/toasts.h"

namespace vusk::test {

// The lines a capture has kept, with counting by part.
class CapturedLines {
 public:
  const QStringList& lines() const { return lines_; }
  int count(const QString& needle) const {
    int n = 0;
    for (const auto& l : lines_)
      if (l.contains(needle)) ++n;
    return n;
  }
  bool contains(const QString& needle) const { return count(needle) > 0; }
  QString joined() const { return lines_.join(u'\n'); }
  void clear() { lines_.clear(); }

 protected:
  QStringList lines_;
};

class LogCapture : public CapturedLines {
 public:
  LogCapture() {
    auto rec = std::make_unique<Recorder>(this);
    setProcessLogger(std::move(rec));
  }
  ~LogCapture() { setProcessLogger(std::make_unique<ConsoleLogger>(LogLevel::info)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

 private:
  struct Recorder : Logger {
    explicit Recorder(LogCapture* o) : owner(o) {}
    void debug(const QString& m) override { owner->lines_ << m; }
    void info(const QString& m) override { owner->lines_ << m; }
    void warn(const QString& m, const OptError& e) override {
      owner->lines_ << (e ? m + QStringLiteral(" | ") + e->text : m);
    }
    void error(const QString& m, const OptError& e, const OptStack&) override {
      owner->lines_ << (e ? m + QStringLiteral(" | ") + e->text : m);
    }
    LogCapture* owner;
  };
};

class AppLogCapture : public CapturedLines {
 public:
  AppLogCapture() {
    setLogEntryConsumer([this](const AppLogEntry& e) { lines_ << e.payload; });
  }
  ~AppLogCapture() { setLogEntryConsumer(nullptr); }
  AppLogCapture(const AppLogCapture&) = delete;
  AppLogCapture& operator=(const AppLogCapture&) = delete;
};

class ConsoleLogCapture : public CapturedLines {
 public:
  ConsoleLogCapture() {
    setConsoleWriter([this](const QString& line) { lines_ << line; });
  }
  ~ConsoleLogCapture() { setConsoleWriter(nullptr); }
  ConsoleLogCapture(const ConsoleLogCapture&) = delete;
  ConsoleLogCapture& operator=(const ConsoleLogCapture&) = delete;
};

// Records toasts for a test.
class ToastCapture : public ToastHost {
 public:
  ToastCapture() { setToastHost(this); }
  ~ToastCapture() override { setToastHost(nullptr); }
  bool showToastOnHost(const ToastRequest& r) override {
    toasts.push_back(r);
    return true;
  }
  QStringList texts() const {
    QStringList out;
    for (const auto& t : toasts) out << t.text;
    return out;
  }
  std::vector<ToastRequest> toasts;
};

}  // namespace vusk::test
