/*
 * Turns panel data into what the ticket views show and carries the user's input back to the panel.
 * The list and the conversation each listen to a state holder, copy its newest value into `value_`
 * and let `rebuild()` derive rows and signals from it. The list model parents the open form and
 * the open conversation; creating a ticket or closing a conversation invalidates the tickets
 * provider, which is how the list learns of the change. Both forms upload pictures through their
 * own `TicketImageAction`. Submits and uploads can still be suspended when their model goes away,
 * so they check for that before touching members again.
 */
#include "screens/support/tickets/ticket_pages.h"

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/user_centre/panel_holders.h"
#include "screens/support/tickets/ticket_texts.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::screens::support {

namespace {

// Joins the failed action and its cause into one toast line, such as "Image upload failed: "
// followed by the friendly text of the exception.
QString failureText(const Msg& what, std::exception_ptr error) {
  return what.text() + QStringLiteral(": ") + panel_api::friendlyErrorText(error);
}

}  // namespace

// ---- pictures ---------------------------------------------------------------------------

bool TicketImageAction::canUpload() const {
  return deps_.upload && !deps_.upload->uploadKey().isEmpty();
}

// Picks, uploads and answers the address in one pass. The object may be destroyed during either
// `co_await`, so after each one `stillShown` has to answer true before a member or `setUploading`
// is used.
QCoro::Task<std::optional<QString>> TicketImageAction::run(std::function<bool()> stillShown,
                                                           std::function<void(bool)> setUploading) {
  // The key is copied once, so the upload uses the value checked here even if the configuration
  // changes while the picker is open. The host address, by contrast, is read when the upload
  // starts.
  const QString key = deps_.upload ? deps_.upload->uploadKey() : QString();
  if (key.isEmpty()) {
    showErrorToast(userMessage("imageUploadNotConfigured",
                               "Image upload is not configured, please contact the admin"));
    co_return std::nullopt;
  }
  // A second call during a run ends silently. The flag is set before the first suspension, so the
  // time spent in the picker counts as part of the run.
  if (uploading_) co_return std::nullopt;
  uploading_ = true;
  setUploading(true);
  // The flag is cleared in every outcome while the form is still shown.
  bool* flag = &uploading_;
  // Every ending with the form still shown goes through here, which keeps `uploading_` and the
  // form's own flag in step. `flag` points into this object, so it is written only after
  // `stillShown` has answered true.
  auto finish = [&](std::optional<QString> url) -> std::optional<QString> {
    if (!stillShown()) return std::nullopt;
    *flag = false;
    setUploading(false);
    return url;
  };
  std::exception_ptr failure;
  std::optional<QString> url;
  try {
    std::optional<PickedTicketImage> picked;
    // Without a picker `picked` stays empty and the run ends like a cancelled one, with no toast.
    if (deps_.picker) {
      QCoro::Task<std::optional<PickedTicketImage>> picking = pickTicketImage(*deps_.picker);
      picked = co_await std::move(picking);
    }
    // This check has to precede the upload call, which reads `deps_` again after the suspension.
    if (!stillShown()) co_return std::nullopt;
    if (!picked) co_return finish(std::nullopt);
    QCoro::Task<QString> uploading =
        uploadImageToHost(*deps_.clock, *deps_.network, deps_.upload->imageHostAddress(), key,
                          std::move(picked->bytes));
    url = co_await std::move(uploading);
  } catch (...) {
    // The exception is only kept here and reported further down, once it is known that the form is
    // still shown; a failure for a form that is gone raises no toast.
    failure = std::current_exception();
  }
  if (!stillShown()) co_return std::nullopt;
  if (failure) {
    showErrorToast(failureText(Msg{"imageUploadFailed", "Image upload failed"}, failure));
  }
  // After a failure `url` is still empty, so the caller gets none and the flags are cleared just
  // as after a success.
  co_return finish(url);
}

// ---- new ticket -------------------------------------------------------------------------

NewTicketSheetModel::NewTicketSheetModel(TicketPagesDeps deps, std::function<void()> onCreated,
                                         QObject* parent)
    : QObject(parent), deps_(deps), onCreated_(std::move(onCreated)), images_(deps) {}

NewTicketSheetModel::~NewTicketSheetModel() { *alive_ = false; }

// An unchanged value emits nothing, so a two-way binding does not echo. The form's properties
// share the one `changed` signal, and each emission makes the view read all those bound to it
// again.
void NewTicketSheetModel::setTitle(const QString& t) {
  if (title_ == t) return;
  title_ = t;
  emit changed();
}

void NewTicketSheetModel::setDescription(const QString& d) {
  if (description_ == d) return;
  description_ = d;
  emit changed();
}

// Accepts 0, 1 and 2; anything else, such as 3 or -1, is ignored and the earlier choice stays. The
// number goes to the panel unchanged as the ticket's level.
void NewTicketSheetModel::setPriority(int p) {
  if (p < 0 || p > 2 || p == priority_) return;
  priority_ = p;
  emit changed();
}

// Duplicates are kept: the same address added twice gives two entries and two lines in the
// message.
void NewTicketSheetModel::addPicture(const QString& url) {
  pictures_.push_back(url);
  emit changed();
}

// Removes by position, so of two equal addresses only the chosen one goes. An index outside the
// list is ignored.
void NewTicketSheetModel::removePicture(int index) {
  if (index < 0 || index >= pictures_.size()) return;
  pictures_.removeAt(index);
  emit changed();
}

QVariantMap NewTicketSheetModel::texts() const {
  return {{QStringLiteral("newTicket"), userMessage("newTicket", "New Ticket")},
          {QStringLiteral("ticketTitle"), userMessage("ticketTitle", "Ticket Title")},
          {QStringLiteral("describeIssueBriefly"),
           userMessage("describeIssueBriefly", "Briefly describe your issue")},
          {QStringLiteral("detailedDescription"),
           userMessage("detailedDescription", "Detailed Description")},
          {QStringLiteral("describeIssueDetail"),
           userMessage("describeIssueDetail", "Describe the issue you're facing in detail...")},
          {QStringLiteral("priority"), userMessage("priority", "Priority")},
          {QStringLiteral("priorityLow"), userMessage("priorityLow", "Low")},
          {QStringLiteral("priorityMedium"), userMessage("priorityMedium", "Medium")},
          {QStringLiteral("priorityHigh"), userMessage("priorityHigh", "High")},
          {QStringLiteral("uploadImage"), userMessage("uploadImage", "Upload image")},
          {QStringLiteral("submitTicket"), userMessage("submitTicket", "Submit Ticket")}};
}

void NewTicketSheetModel::close() { emit closeRequested(); }

// The title and description are trimmed, then the pictures follow in the order they were added. A
// description " Hi " with picture lines A and B gives "Hi", A and B joined by line breaks; with an
// empty description the message starts at A, so pictures alone count as content.
std::pair<QString, QString> NewTicketSheetModel::composedTicket() const {
  QString message = description_.trimmed();
  if (!pictures_.isEmpty()) {
    QStringList lines;
    for (const QString& url : pictures_) lines.push_back(ticketImageLine(url));
    message = message.isEmpty() ? lines.join(u'\n') : message + u'\n' + lines.join(u'\n');
  }
  return {title_.trimmed(), message};
}

// QML cannot await a task, so the invokable slots start it detached; code that needs to know when
// it has finished awaits the `Now` variant.
void NewTicketSheetModel::submitTicket() { startDetached(submitTicketNow()); }
void NewTicketSheetModel::uploadTicketImage() { startDetached(uploadTicketImageNow()); }

QCoro::Task<void> NewTicketSheetModel::submitTicketNow() {
  if (submitting_) co_return;
  // Subject and message are copies held by the coroutine, so edits made while the request runs do
  // not change what is sent.
  const auto [subject, message] = composedTicket();
  if (subject.isEmpty() || message.isEmpty()) {
    showErrorToast(userMessage("titleContentRequired", "Title and content can't be empty"));
    co_return;
  }
  // The handle must stay weak: a strong copy held here would keep `expired()` false after the
  // sheet is destroyed.
  std::weak_ptr<bool> alive = alive_;
  QPointer<NewTicketSheetModel> self(this);
  // Set only after validation, so a rejected empty form can be submitted again at once, and before
  // the first suspension, so a second tap is turned away.
  submitting_ = true;
  emit changed();
  // Both values are taken out of the object now because the sheet may be gone when `readPanelSdk`
  // resumes, and `level` is needed after that.
  state::Container* container = deps_.container;
  const int level = priority_;
  std::exception_ptr failure;
  bool created = false;
  try {
    // Getting the services sits inside the `try` too, so a failure there is reported like a failed
    // request.
    panel_api::PanelServices* services = co_await panel_api::readPanelSdk(*container);
    created = co_await services->ticketService().createTicket(subject, message, level);
  } catch (...) {
    failure = std::current_exception();
  }
  // Nothing below runs for a sheet that is gone: no member access, no toast and no callback.
  if (alive.expired() || !self) co_return;
  submitting_ = false;
  emit changed();
  if (failure) {
    showErrorToast(failureText(Msg{"submitFailed", "Submission failed"}, failure));
  } else if (created) {
    // The callback is foreign code and could destroy the sheet, hence the second look at `self`
    // before `closeRequested` is emitted.
    if (onCreated_) onCreated_();
    showSuccessToast(userMessage("ticketSubmitted", "Ticket submitted"));
    if (self) emit self->closeRequested();
  } else {
    // The panel answered without an exception but did not create the ticket, so there is no cause
    // to show. The sheet stays open with its input.
    showErrorToast(userMessage("submitFailedRetry", "Submission failed, please try again later"));
  }
}

QCoro::Task<void> NewTicketSheetModel::uploadTicketImageNow() {
  std::weak_ptr<bool> alive = alive_;
  QPointer<NewTicketSheetModel> self(this);
  // `images_` is a member of this sheet, so its run relies on this answer to know whether its own
  // object still exists.
  auto shown = [alive, self] { return !alive.expired() && self; };
  auto setUploading = [self](bool on) {
    if (!self) return;
    self->uploading_ = on;
    emit self->changed();
  };
  QCoro::Task<std::optional<QString>> running = images_.run(shown, setUploading);
  const std::optional<QString> url = co_await std::move(running);
  if (url && shown()) addPicture(*url);
}

// ---- conversation -----------------------------------------------------------------------

TicketConversationModel::TicketConversationModel(TicketPagesDeps deps, std::int64_t ticketId,
                                                 QObject* parent)
    : QObject(parent),
      deps_(deps),
      ticketId_(ticketId),
      page_(new panel_api::TicketDetailPageModel(*deps.container, ticketId, *deps.clock, this)),
      failure_(this, deps.container, deps.probe, [this] { return refreshNow(); }),
      images_(deps),
      messages_(new TicketMapList("message", this)) {
  // The page logic's signals are passed on as this model's own, since the views bind only to this
  // model. Closing and sending both end in `changed`, the notifier of `closed` and `sending`.
  connect(page_, &panel_api::TicketDetailPageModel::refreshPulseChanged, this,
          &TicketConversationModel::refreshTurnChanged);
  connect(page_, &panel_api::TicketDetailPageModel::closedChanged, this,
          &TicketConversationModel::changed);
  connect(page_, &panel_api::TicketDetailPageModel::sendingChanged, this,
          &TicketConversationModel::changed);
  connect(page_, &panel_api::TicketDetailPageModel::replyTextChanged, this,
          &TicketConversationModel::replyTextChanged);
  connect(page_, &panel_api::TicketDetailPageModel::scrollToEndRequested, this,
          &TicketConversationModel::scrollToEndRequested);
  auto& holder = panel_api::getTicketProvider.in(*deps.container, ticketId);
  // Listening starts before the current value is read, so no change falls between the two. The
  // explicit `get()` and `rebuild()` then fill the model without waiting for a change.
  watch_ = holder.listen([this](const auto&, const auto& next) {
    value_ = next;
    rebuild();
  });
  value_ = holder.get();
  rebuild();
}

TicketConversationModel::~TicketConversationModel() {
  *alive_ = false;
  // `page_` is a child object and is deleted only by the `QObject` base destructor, so it is still
  // valid here. The subscription's callback captures `this` and is dropped before the members go.
  page_->setShown(false);
  watch_.reset();
}

QString TicketConversationModel::title() const {
  return userMessage("ticketDetails", "Ticket Details");
}

// Data wins over an error: a failed reload after a successful load still answers "ticket", and
// `stale()` turns true instead. "failed" means that there has never been anything to show in the
// current value.
QString TicketConversationModel::content() const {
  if (!value_.data) return value_.hasError() ? QStringLiteral("failed") : QStringLiteral("loading");
  return QStringLiteral("ticket");
}

bool TicketConversationModel::stale() const { return value_.hasError() && value_.data.has_value(); }

QString TicketConversationModel::noMessagesText() const {
  return userMessage("noMessages", "No Messages");
}

// `shown_` is empty until the first data arrives; until then only the page's own flag counts.
bool TicketConversationModel::closed() const {
  return page_->closed() || (shown_ && shown_->status == 1);
}

QString TicketConversationModel::closedText() const {
  return userMessage("ticketClosedDone", "Ticket closed");
}

QVariantMap TicketConversationModel::texts() const {
  return {{QStringLiteral("closeTicket"), userMessage("closeTicket", "Close Ticket")},
          {QStringLiteral("uploadImage"), userMessage("uploadImage", "Upload image")},
          {QStringLiteral("typeReplyHint"), userMessage("typeReplyHint", "Type your reply...")},
          {QStringLiteral("sendReply"), userMessage("sendReply", "Send reply")}};
}

// Rows are replaced only when the ticket differs from the one shown, so a reload with equal data
// neither resets the list nor scrolls the reader to the end. The failure view and `changed` are
// updated on every call, because the loading or error state can change while the data stays the
// same.
void TicketConversationModel::rebuild() {
  if (value_.data && shown_ != value_.data) {
    shown_ = value_.data;
    header_ = ticketHeaderData(*shown_);
    std::vector<QVariantMap> rows;
    const QDateTime now = deps_.clock->now();
    for (const auto& m : shown_->messages) rows.push_back(ticketMessageData(m, now));
    messages_->reset(std::move(rows));
    emit scrollToEndRequested();  // each time the conversation is built
  }
  failure_.updateLoadFailure(content() == QLatin1String("failed"), value_.error);
  emit changed();
}

void TicketConversationModel::refresh() { startDetached(refreshNow()); }

QCoro::Task<void> TicketConversationModel::refreshNow() {
  QCoro::Task<void> refreshing = ui::runRefresh(
      alive_, &refreshing_, [this] { emit refreshTurnChanged(); }, page_->refreshNow());
  co_await std::move(refreshing);
}

void TicketConversationModel::uploadReplyImage() { startDetached(uploadReplyImageNow()); }

QCoro::Task<void> TicketConversationModel::uploadReplyImageNow() {
  std::weak_ptr<bool> alive = alive_;
  QPointer<TicketConversationModel> self(this);
  auto shown = [alive, self] { return !alive.expired() && self; };
  auto setUploading = [self](bool on) {
    if (!self) return;
    self->uploading_ = on;
    emit self->changed();
  };
  QCoro::Task<std::optional<QString>> running = images_.run(shown, setUploading);
  const std::optional<QString> url = co_await std::move(running);
  // The reply is read after the upload, so text typed in the meantime is kept. The picture's line
  // goes below it, or stands alone in an empty reply; nothing is sent until the user sends the
  // reply.
  if (!url || !shown()) co_return;
  const QString text = replyText();
  setReplyText(text.isEmpty() ? ticketImageLine(*url) : text + u'\n' + ticketImageLine(*url));
  emit cursorToEndRequested();
}

// ---- list -------------------------------------------------------------------------------

TicketsPageModel::TicketsPageModel(TicketPagesDeps deps, QObject* parent)
    : QObject(parent),
      deps_(deps),
      failure_(this, deps.container, deps.probe, [this] { return refreshNow(); }),
      list_(panel_api::makeTicketListPage(*deps.container, *deps.clock, this)),
      rows_(new TicketMapList("ticket", this)) {
  connect(list_, &panel_api::ListPageModel::refreshPulseChanged, this,
          &TicketsPageModel::refreshTurnChanged);
  auto& holder = panel_api::getTicketsProvider.in(*deps.container);
  watch_ = holder.listen([this](const auto&, const auto& next) {
    value_ = next;
    rebuild();
  });
  value_ = holder.get();
  rebuild();
}

TicketsPageModel::~TicketsPageModel() {
  *alive_ = false;
  list_->setShown(false);
  watch_.reset();
}

QString TicketsPageModel::title() const { return userMessage("mineMyTickets", "My Tickets"); }

// An empty list counts as loaded data and gives "empty", not "loading"; an error matters here only
// while there is no data.
QString TicketsPageModel::content() const {
  if (!value_.data) return value_.hasError() ? QStringLiteral("failed") : QStringLiteral("loading");
  return value_.data->empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

bool TicketsPageModel::stale() const { return value_.hasError() && value_.data.has_value(); }

QString TicketsPageModel::emptyTitle() const {
  return userMessage("noTicketRecords", "No tickets yet");
}

QString TicketsPageModel::emptyHint() const {
  return userMessage("tapPlusToCreateTicket", "Tap ‘+’ at the bottom right to create a ticket");
}

QString TicketsPageModel::newTicketLabel() const { return userMessage("newTicket", "New Ticket"); }

void TicketsPageModel::rebuild() {
  // A failed reload keeps the rows it had; only a new list replaces them.
  if (value_.data && tickets_ != *value_.data) {
    // `tickets_` and `rows_` are replaced together and in the same order; `openTicketDetail`
    // relies on this to turn a row number into a ticket.
    tickets_ = *value_.data;
    std::vector<QVariantMap> rows;
    const QDateTime now = deps_.clock->now();
    for (const auto& t : tickets_) rows.push_back(ticketRowData(t, now));
    rows_->reset(std::move(rows));
  }
  failure_.updateLoadFailure(content() == QLatin1String("failed"), value_.error);
  emit changed();
}

void TicketsPageModel::refreshTicketList() { startDetached(refreshNow()); }

QCoro::Task<void> TicketsPageModel::refreshNow() {
  QCoro::Task<void> refreshing = ui::runRefresh(
      alive_, &refreshing_, [this] { emit refreshTurnChanged(); }, list_->refreshNow());
  co_await std::move(refreshing);
}

void TicketsPageModel::openTicketDetail(int row) {
  // Ignores a row outside the list, such as one from a view that has not caught up with a shorter
  // list, and any request while a conversation is open.
  if (row < 0 || row >= static_cast<int>(tickets_.size()) || detail_) return;
  detail_ = new TicketConversationModel(deps_, tickets_[static_cast<std::size_t>(row)].id, this);
  emit detailChanged();
}

void TicketsPageModel::closeTicketDetail() {
  if (!detail_) return;
  // Deletion waits for the event loop, so a call still running in the conversation can return. The
  // pointer is cleared before the signal, so the view reads null and lets go of the object first.
  detail_->deleteLater();
  detail_ = nullptr;
  emit detailChanged();
  // The list shows the new status and age.
  state::invalidate(*deps_.container, panel_api::getTicketsProvider);
}

void TicketsPageModel::openNewTicketSheet() {
  if (sheet_) return;
  // The callback captures the container and not the page, so it depends only on something that
  // outlives the pages.
  state::Container* container = deps_.container;
  sheet_ = new NewTicketSheetModel(
      deps_, [container] { state::invalidate(*container, panel_api::getTicketsProvider); }, this);
  connect(sheet_, &NewTicketSheetModel::closeRequested, this,
          &TicketsPageModel::closeNewTicketSheet);
  emit sheetChanged();
}

void TicketsPageModel::closeNewTicketSheet() {
  if (!sheet_) return;
  // This usually runs inside the sheet's own `closeRequested` emission; deleting the sheet
  // directly would destroy it while its code is still on the stack.
  sheet_->deleteLater();
  sheet_ = nullptr;
  emit sheetChanged();
}

}  // namespace vusk::screens::support
