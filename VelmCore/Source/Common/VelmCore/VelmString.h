#pragma once
// The string of the core's class interfaces: one owned mutable CoreFoundation string
// (UTF-16 code units), or none when construction failed.
//
// No operation throws. A failure is logged once (1003 for a string without storage,
// 1005 for a null argument) and the operation answers its neutral value: false, 0, null,
// an empty list. Note that indexOf and lastIndexOf answer 0 after a failure and -1 only
// when the text does not occur.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <deque>

#include "VelmCoreExport.h"

class VELM_EXPORT VelmString {
 public:
  VelmString();
  VelmString(const VelmString& other);
  VelmString(const unsigned short* chars, int length);
  VelmString(CFStringRef text);
  VelmString(const char* utf8);
  ~VelmString();

  VelmString& operator=(const VelmString& other);

  // A new string "/".
  static VelmString pathSeparator();

  // Drops the text; also gives a string without storage an empty one.
  void clear();

  // Length in UTF-16 units.
  int size() const;
  // A string without storage counts as empty.
  bool isEmpty() const;
  // The storage itself, borrowed.
  CFStringRef toCFString() const;
  // New zero-terminated UTF-16 / UTF-8 buffers, freed by the caller with free.
  unsigned short* ucs2Copy() const;
  char* utf8Copy() const;

  bool endsWith(CFStringRef x, bool caseSensitive) const;
  bool endsWith(const VelmString& x, bool caseSensitive) const;
  bool endsWith(const unsigned short* x, bool caseSensitive) const;
  bool endsWith(const char* x, bool caseSensitive) const;
  bool endsWith(unsigned short x, bool caseSensitive) const;

  // The integer argument is not used: the search covers the whole text.
  int indexOf(CFStringRef x, int from, bool caseSensitive) const;
  int indexOf(const VelmString& x, int from, bool caseSensitive) const;
  int indexOf(const unsigned short* x, int from, bool caseSensitive) const;
  int indexOf(const char* x, int from, bool caseSensitive) const;
  int indexOf(unsigned short x, int from, bool caseSensitive) const;

  int lastIndexOf(CFStringRef x, int from, bool caseSensitive) const;
  int lastIndexOf(const VelmString& x, int from, bool caseSensitive) const;
  int lastIndexOf(const unsigned short* x, int from, bool caseSensitive) const;
  int lastIndexOf(const char* x, int from, bool caseSensitive) const;
  int lastIndexOf(unsigned short x, int from, bool caseSensitive) const;

  bool contains(const VelmString& x, bool caseSensitive) const;

  // The pieces between the separators, in order, empty pieces included.
  std::deque<VelmString> split(CFStringRef x) const;
  std::deque<VelmString> split(const VelmString& x) const;
  std::deque<VelmString> split(const unsigned short* x) const;
  std::deque<VelmString> split(const char* x) const;
  std::deque<VelmString> split(unsigned short x) const;

  // Removes the last n units in place (all when n is at least the length).
  void chop(int n) const;

  // Text that cannot be converted is skipped silently.
  VelmString& operator+=(CFStringRef x);
  VelmString& operator+=(const VelmString& x);
  VelmString& operator+=(const unsigned short* x);
  VelmString& operator+=(const char* x);
  VelmString& operator+=(unsigned short x);

  // Literal comparison of UTF-16 code units. After a failure every operator is false.
  bool operator==(CFStringRef other) const;
  bool operator==(const VelmString& other) const;
  bool operator!=(CFStringRef other) const;
  bool operator!=(const VelmString& other) const;
  bool operator<(const VelmString& other) const;
  bool operator>(const VelmString& other) const;
  bool operator<=(const VelmString& other) const;
  bool operator>=(const VelmString& other) const;

 private:
  // Each text form is first made a CoreFoundation string: x is that string (null when
  // the text could not be converted); missing tells a null argument.
  bool endsWithText(CFStringRef x, bool missing, bool caseSensitive) const;
  int findText(CFStringRef x, bool missing, bool caseSensitive, bool backwards) const;
  std::deque<VelmString> splitText(CFStringRef x, bool missing) const;
  void appendText(CFStringRef x, bool missing);
  // Sets order to -1, 0 or 1; false (logged) when either side cannot be compared.
  bool compareText(CFStringRef other, int* order) const;

  CFRef<CFMutableStringRef> fStorage;
};

// New zero-terminated UTF-16 / UTF-8 copies of a CoreFoundation string, freed by the
// caller with free. A null argument logs 1005 and answers null.
VELM_EXPORT unsigned short* ucs2Copy(CFStringRef text);
VELM_EXPORT char* utf8Copy(CFStringRef text);
