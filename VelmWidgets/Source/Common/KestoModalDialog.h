#pragma once
// A modal dialog whose parent may be deleted while it runs. exec() runs a nested event
// loop, and whatever that loop delivers may delete the parent, which deletes its children:
// a dialog made on the stack would then be freed twice. This one lives on the heap under a
// guard; a deleted dialog answers QDialog::Rejected and reads as gone afterwards, and the
// holder deletes a dialog that is still there when it goes.
//
// The caller's own object may go in the same loop: after exec() it reads only what it
// kept in locals (guards, references it holds) until it has checked that it still exists.
//
// Threads: GUI thread.
#include <QDialog>
#include <QPointer>

#include <utility>

template <class Dialog>
class KestoModalDialog {
 public:
  template <class... Args>
  explicit KestoModalDialog(Args&&... args) : fDialog(new Dialog(std::forward<Args>(args)...)) {}
  ~KestoModalDialog() { delete fDialog.data(); }
  KestoModalDialog(const KestoModalDialog&) = delete;
  KestoModalDialog& operator=(const KestoModalDialog&) = delete;

  // The result of the dialog's exec(); QDialog::Rejected when it was deleted meanwhile.
  int exec() {
    if (!fDialog) return QDialog::Rejected;
    const int result = fDialog->exec();
    return fDialog ? result : int(QDialog::Rejected);
  }
  // Null once the dialog has been deleted.
  Dialog* get() const { return fDialog.data(); }
  Dialog* operator->() const { return fDialog.data(); }
  explicit operator bool() const { return !fDialog.isNull(); }

 private:
  QPointer<Dialog> fDialog;
};
