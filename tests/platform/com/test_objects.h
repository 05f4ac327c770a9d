// Interfaces and objects shared by the component runtime's tests: a
// hand-written object that counts its references and records its
// destruction, and a sink interface for connection points.
#pragma once

#include <functional>
#include <vector>

#include "atlcom.h"

WEX_DEFINE_IID(ITestFoo, "6C1B7E20-3F0A-4B8E-9D51-2A7F0C9E4B10");
WEX_DEFINE_IID(ITestBar, "6C1B7E21-3F0A-4B8E-9D51-2A7F0C9E4B10");
WEX_DEFINE_IID(ITestSink, "6C1B7E22-3F0A-4B8E-9D51-2A7F0C9E4B10");
WEX_DEFINE_IID(ITestOtherSink, "6C1B7E23-3F0A-4B8E-9D51-2A7F0C9E4B10");

struct ITestFoo : public IUnknown {
  STDMETHOD_(int, Foo)() = 0;
};
struct ITestBar : public IUnknown {
  STDMETHOD_(int, Bar)() = 0;
};
struct ITestSink : public IUnknown {
  STDMETHOD(OnEvent)(int value) = 0;
};
struct ITestOtherSink : public IUnknown {
  STDMETHOD(OnOther)() = 0;
};

// Implements ITestFoo and ITestBar by hand, so the smart pointers are tested
// against plain counting rather than against the library's own root.
class CountingObject : public ITestFoo, public ITestBar {
 public:
  explicit CountingObject(bool* destroyed = nullptr) : destroyed_(destroyed) {}

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    ++queries;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITestFoo)) {
      *ppv = static_cast<ITestFoo*>(this);
    } else if (IsEqualIID(riid, IID_ITestBar)) {
      *ppv = static_cast<ITestBar*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++refs); }
  STDMETHOD_(ULONG, Release)() override {
    LONG left = --refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHOD_(int, Foo)() override { return 1; }
  STDMETHOD_(int, Bar)() override { return 2; }

  LONG refs = 0;    // current reference count
  int queries = 0;  // QueryInterface calls received

 private:
  virtual ~CountingObject() {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  bool* destroyed_;  // set on destruction, if given
};

// A sink that records the events it receives and can run an action on each.
class RecordingSink : public CComObjectRoot, public ITestSink {
 public:
  BEGIN_COM_MAP(RecordingSink)
  COM_INTERFACE_ENTRY(ITestSink)
  END_COM_MAP()

  STDMETHOD(OnEvent)(int value) override {
    received.push_back(value);
    if (on_event) on_event(value);
    return S_OK;
  }

  std::vector<int> received;          // values in the order received
  std::function<void(int)> on_event;  // run on every event, if set
};

// Creates an object with one reference for the caller.
template <class T>
T* make_object() {
  CComObject<T>* object = nullptr;
  if (FAILED(CComObject<T>::CreateInstance(&object))) return nullptr;
  object->AddRef();
  return object;
}
