#pragma once

// The order, ticket-list and ticket-detail pages' logic: the refresh that invalidates the page's
// holder and finishes the page's refresh pulse, and the ticket-detail close and reply actions.
// The pulse is a view-model value in [0, 1]; the page draws it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/owned_waits.h"
#include "foundation/state/state_container.h"

namespace vusk::panel_api {

// 0 while a refresh waits; when it ends, runs from its value to 1 over the rest of 700 ms
// (skipped when less than 0.01 remains), then drops to 0 and starts its next cycle.
class RefreshPulse : public QObject {
  Q_OBJECT
  Q_PROPERTY(double value READ value NOTIFY valueChanged)
  Q_PROPERTY(int cycles READ cycles NOTIFY cyclesChanged)
 public:
  static constexpr Millis kFullRun{700};
  static constexpr Millis kFrame{16};

  explicit RefreshPulse(Clock& clock, QObject* parent = nullptr) : QObject(parent), clock_(clock) {}
  // A finish still running ends with the pulse.
  ~RefreshPulse() override { *alive_ = false; }
  double value() const { return value_; }
  int cycles() const { return cycles_; }
  void reset();  // to 0; a finishing run stops
  QCoro::Task<void> finish();

 signals:
  void valueChanged();
  void cyclesChanged();

 private:
  void setValue(double v);

  Clock& clock_;
  double value_ = 0;
  int cycles_ = 0;
  int run_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  OwnedWaits frames_;
};

// One list page: refresh() reloads the page's holder and finishes the pulse when still shown.
class ListPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(double refreshPulse READ refreshPulse NOTIFY refreshPulseChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
 public:
  // `reload` invalidates the page's holder and awaits its new value.
  ListPageModel(std::function<QCoro::Task<void>()> reload, Clock& clock, QObject* parent = nullptr);
  double refreshPulse() const { return pulse_.value(); }
  RefreshPulse& pulse() { return pulse_; }
  bool shown() const { return shown_; }
  void setShown(bool shown);

  Q_INVOKABLE void refresh();
  // Failures of the reload are swallowed: the page shows the holder's state itself.
  QCoro::Task<void> refreshNow();

 signals:
  void refreshPulseChanged();
  void shownChanged();

 private:
  std::function<QCoro::Task<void>()> reload_;
  RefreshPulse pulse_;
  bool shown_ = true;
};

// The orders page and the ticket list over their holders in `container`.
ListPageModel* makeOrdersPage(state::Container& container, Clock& clock, QObject* parent = nullptr);
ListPageModel* makeTicketListPage(state::Container& container, Clock& clock,
                                  QObject* parent = nullptr);

// The ticket-detail page: its refresh, and closing and replying to its ticket.
class TicketDetailPageModel : public ListPageModel {
  Q_OBJECT
  Q_PROPERTY(qint64 ticketId READ ticketId CONSTANT)
  Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
  Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
  Q_PROPERTY(QString replyText READ replyText WRITE setReplyText NOTIFY replyTextChanged)
 public:
  TicketDetailPageModel(state::Container& container, std::int64_t ticketId, Clock& clock,
                        QObject* parent = nullptr);
  qint64 ticketId() const { return ticketId_; }
  bool closed() const { return closed_; }
  bool sending() const { return sending_; }
  QString replyText() const { return replyText_; }
  void setReplyText(const QString& text);

  Q_INVOKABLE void closeTicket();
  Q_INVOKABLE void sendReply();
  // Asks for confirmation, then closes the ticket on the panel.
  QCoro::Task<void> closeTicketNow();
  // Sends the trimmed reply text; an empty text does nothing.
  QCoro::Task<void> sendReplyNow();

 signals:
  void closedChanged();
  void sendingChanged();
  void replyTextChanged();
  // After the next frame the page scrolls its conversation to the end.
  void scrollToEndRequested();

 private:
  void setSending(bool sending);

  state::Container& container_;
  std::int64_t ticketId_;
  bool closed_ = false;
  bool sending_ = false;
  QString replyText_;
};

}  // namespace vusk::panel_api
