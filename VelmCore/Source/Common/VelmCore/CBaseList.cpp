#include "CBaseList.h"

#include <cstdio>

void CBaseList::CheckFront() const {
  if (fFront != nullptr && fFront->fNext == nullptr && fCount > 1) std::puts("this should not happen");
}

void CBaseList::PushFront(CBaseNode* node) {
  if (node == nullptr) return;
  if (fFront == nullptr && fCount >= 2) std::puts("should not happend");
  node->fPrev = nullptr;
  node->fNext = fFront;
  if (fFront != nullptr) {
    fFront->fPrev = node;
  } else {
    fBack = node;
  }
  fFront = node;
  node->fInList = true;
  ++fCount;
}

void CBaseList::PushBack(CBaseNode* node) {
  if (node == nullptr) return;
  if (fFront == nullptr && fCount >= 2) std::puts("should not happend");
  node->fNext = nullptr;
  node->fPrev = fBack;
  if (fBack != nullptr) {
    fBack->fNext = node;
  } else {
    fFront = node;
  }
  fBack = node;
  node->fInList = true;
  ++fCount;
  CheckFront();
}

void CBaseList::Remove(CBaseNode* node) {
  if (node == nullptr) return;
  if (node == fFront && node->fNext == nullptr && fCount >= 2) std::puts("dont this this should happen");
  if (node->fPrev != nullptr) node->fPrev->fNext = node->fNext;
  if (node->fNext != nullptr) node->fNext->fPrev = node->fPrev;
  if (node == fFront) fFront = node->fNext;
  if (node == fBack) fBack = node->fPrev;
  node->fNext = nullptr;
  node->fPrev = nullptr;
  node->fInList = false;
  --fCount;
  CheckFront();
}

CBaseNode* CBaseList::PopFront() {
  CBaseNode* node = fFront;
  Remove(node);
  return node;
}

CBaseNode* CBaseList::PopBack() {
  CBaseNode* node = fBack;
  Remove(node);
  return node;
}
