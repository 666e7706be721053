// The resident dispatcher's watch on the published printer settings: whoever changes a printer's
// settings marks it under HKCU's PublishSettings key; a thread of the dispatcher waits for changes
// of that key and publishes each marked printer's settings to the spooler and to every top-level
// window. It touches only the registry, the spooler and one broadcast, never the dispatcher's jobs.
#pragma once

#include <windows.h>

#include <string>

#include "common/registry.h"
#include "common/workerthread.h"

class CRegistryWatcher : public CThread {
 public:
  // The path is copied; the owner starts the thread.
  CRegistryWatcher(HKEY root, const TCHAR* path, int names, int values, int subtree);
  ~CRegistryWatcher() override;
  // Runs once: waits for changes until the stop event, or until the key cannot be watched.
  int DoWork() override;
  // 0 ends the watching.
  virtual int OnChange() = 0;

 protected:
  CRegistryKey key_;

 private:
  int OpenWatched();
  HKEY root_;
  TCHAR* path_ = nullptr;
  int names_;
  int values_;
  int subtree_;
};

class CPublishSettingsWatcher : public CRegistryWatcher {
 public:
  CPublishSettingsWatcher();
  ~CPublishSettingsWatcher() override;
  int OnChange() override;
};

// Publishes the settings of every printer marked non-zero under key (each mark is reset first).
// Without a key (the resident start): the PublishSettings key is made anew and every printer of
// the package is marked and published. run 0 does nothing. The printer's default settings are
// stored only for an administrator and a local printer. A printer that cannot be opened ends the
// walk; the marks after it stay for the next change.
void BroadcastPublishedSettings(CRegistryKey* key, int administrator, int run);

// The watch on the folder of the settings file that is published into the printer-driver folder:
// each change in the folder is told to the callback (on the watcher's thread), which decides by
// the file's digest whether the file is to be imported. A change notification, not a poll.
class CFolderWatcher : public CThread {
 public:
  using Callback = void (*)(void* context);
  CFolderWatcher(const char* folder, Callback callback, void* context);
  ~CFolderWatcher() override;
  int DoWork() override;

 private:
  std::string folder_;
  Callback callback_;
  void* context_;
};
