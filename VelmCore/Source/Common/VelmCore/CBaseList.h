#pragma once
// An intrusive doubly linked list of CBaseNode objects: constant-time pushes at both ends
// and removal of any node. The list does not own its nodes; they are freed by their
// owners. A node is in at most one list at a time: pushing a linked node, or removing a
// node from a list it is not in, is not allowed and not checked. No locking.
#include "CBaseNode.h"
#include "VelmCoreExport.h"

class CBaseList {
 public:
  CBaseList() = default;
  CBaseList(const CBaseList&) = delete;
  CBaseList& operator=(const CBaseList&) = delete;
  ~CBaseList() = default;

  void PushFront(CBaseNode* node);
  void PushBack(CBaseNode* node);
  void Remove(CBaseNode* node);
  // Remove and answer the first (last) node; null for an empty list.
  CBaseNode* PopFront();
  CBaseNode* PopBack();

  CBaseNode* Front() const { return fFront; }
  CBaseNode* Back() const { return fBack; }
  int Count() const { return fCount; }

 private:
  // Writes a line to standard output when the front node's links disagree with the count.
  void CheckFront() const;

  CBaseNode* fFront = nullptr;
  CBaseNode* fBack = nullptr;
  int fCount = 0;
};
