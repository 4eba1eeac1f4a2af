#include "VelmStringPtrArray.h"

VelmStringPtrArray::VelmStringPtrArray(const std::vector<QString>& strings) { append(strings); }

VelmStringPtrArray::VelmStringPtrArray(const std::set<QString>& strings) { append(strings); }

void VelmStringPtrArray::append(const std::vector<QString>& strings) {
  for (const QString& s : strings) appendOne(s);
}

void VelmStringPtrArray::append(const std::set<QString>& strings) {
  for (const QString& s : strings) appendOne(s);
}

void VelmStringPtrArray::appendOne(const QString& string) {
  fBytes.push_back(string.toUtf8());
  // Growing the vector moves the byte arrays but not their heap data, so the earlier
  // pointers stay valid; detaching makes each array the sole owner of its data.
  fBytes.back().detach();
  fPointers.clear();
  for (QByteArray& bytes : fBytes) fPointers.push_back(bytes.data());
}
