/*
 * Keeps the pages in a vector whose last element is the top one. Closing a page takes two steps:
 * removeTop parks the model in leaving_, then announce raises the serial, emits changed and hands
 * the parked models to deleteLater. Views therefore hear of the change while the old models still
 * exist.
 */
#include "shell/view/shell_pages.h"

namespace vusk::shell {

ShellPageStack::ShellPageStack(QObject* parent) : QObject(parent) {}

ShellPageStack::~ShellPageStack() {
  while (!pages_.empty()) removeTop();
  release();
}

int ShellPageStack::push(const QUrl& view, std::unique_ptr<QObject> model, Removed removed) {
  const int key = nextKey_++;
  pages_.push_back(Page{key, view, std::move(model), std::move(removed)});
  ++serial_;
  emit changed();
  return key;
}

bool ShellPageStack::popPage(int key) {
  if (!isTop(key)) return false;
  removeTop();
  announce();
  return true;
}

bool ShellPageStack::pop() {
  if (pages_.empty()) return false;
  removeTop();
  announce();
  return true;
}

void ShellPageStack::clear() {
  // Pages go from the top down, but the signal comes once after the last, so closing three pages
  // raises the serial by one.
  if (pages_.empty()) return;
  while (!pages_.empty()) removeTop();
  announce();
}

bool ShellPageStack::isTop(int key) const { return !pages_.empty() && pages_.back().key == key; }

QUrl ShellPageStack::viewAt(int index) const {
  if (index < 0 || index >= depth()) return {};
  return pages_[static_cast<std::size_t>(index)].view;
}

QObject* ShellPageStack::modelAt(int index) const {
  if (index < 0 || index >= depth()) return nullptr;
  return pages_[static_cast<std::size_t>(index)].model.get();
}

void ShellPageStack::removeTop() {
  // The page is off the stack before its callback runs, so isTop and depth already answer without
  // it.
  Page page = std::move(pages_.back());
  pages_.pop_back();
  if (page.removed) page.removed();
  if (page.model) leaving_.push_back(page.model.release());
}

void ShellPageStack::announce() {
  ++serial_;
  emit changed();
  release();
}

void ShellPageStack::release() {
  // The view let go of the pages' items with the change signal; the models go after them, once
  // the current event is over.
  for (QObject* model : leaving_) model->deleteLater();
  leaving_.clear();
}

}  // namespace vusk::shell
