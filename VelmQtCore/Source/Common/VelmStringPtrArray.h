#pragma once
// An array of NUL-terminated UTF-8 strings made from Qt strings, for calls that want an
// argument vector (data() together with size()). The pointers stay valid while the
// object lives; the pointer vector is not terminated by a null pointer.
#include <QByteArray>
#include <QString>

#include <set>
#include <vector>

#include "VelmCore/VelmCoreExport.h"

class VelmStringPtrArray {
 public:
  VelmStringPtrArray() = default;
  explicit VelmStringPtrArray(const std::vector<QString>& strings);
  explicit VelmStringPtrArray(const std::set<QString>& strings);
  VelmStringPtrArray(const VelmStringPtrArray&) = delete;
  VelmStringPtrArray& operator=(const VelmStringPtrArray&) = delete;

  void append(const std::vector<QString>& strings);
  void append(const std::set<QString>& strings);

  size_t size() const { return fPointers.size(); }
  char** data() { return fPointers.data(); }

 private:
  void appendOne(const QString& string);

  std::vector<QByteArray> fBytes;
  std::vector<char*> fPointers;
};
