#include "app/table_watcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

TableWatcher::TableWatcher(const QString& file, QObject* parent) : QObject(parent), name_(file) {}

// The file in the working directory of now, as the commands open it.
void TableWatcher::Start() {
  if (watcher_ != nullptr) return;
  const QFileInfo info(QDir::current(), name_);
  file_ = info.absoluteFilePath();
  folder_ = info.absolutePath();
  watcher_ = new QFileSystemWatcher(this);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
    Rewatch();
    emit Changed();
  });
  // A name given to another file leaves the watch on the old one where that
  // is still open somewhere: the watch is made anew on whatever the name is.
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (watcher_->files().contains(file_)) watcher_->removePath(file_);
    Rewatch();
    emit Changed();
  });
  watcher_->addPath(folder_);
  Rewatch();
}

void TableWatcher::Stop() {
  delete watcher_;
  watcher_ = nullptr;
}

// A file removed or renamed over loses its watch; the one under the name now
// gets it, once there is one.
void TableWatcher::Rewatch() {
  if (watcher_ == nullptr) return;
  if (!watcher_->files().contains(file_) && QFileInfo::exists(file_)) watcher_->addPath(file_);
}
