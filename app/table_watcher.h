// Watching the table file for the changes any program makes to it, through
// the system's file notifications.
#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;

// Watches file and its folder: a program that renames a new file over it
// gives the name another file, which only the folder's notice tells, and the
// file's watch is then made again. Nothing runs between notices; where the
// system gives none, the toolkit's watcher looks once a second.
class TableWatcher : public QObject {
  Q_OBJECT

 public:
  // file relative to the working directory at each Start.
  explicit TableWatcher(const QString& file, QObject* parent = nullptr);

  void Start();
  void Stop();

 signals:
  // The file, or the folder it is in, may have changed.
  void Changed();

 private:
  void Rewatch();

  QString name_, file_, folder_;
  QFileSystemWatcher* watcher_ = nullptr;
};
