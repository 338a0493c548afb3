// Routes the framework's events of a few elements to handler members of one
// owner. The owner keeps one helper; the helper registers one event listener
// and one destroy listener with every element it listens to, and detaches both
// when it goes, so that a late call from the framework reaches nothing.
#pragma once

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/gf/GFInterfaces.h>

template <class T>
class CGFEventListenerHelper {
 public:
  using Handler = HRESULT (T::*)(const GFEvent* event);

  // The owner may be given later (SetOwner): a base class cannot name its most
  // derived object while that is still being built.
  explicit CGFEventListenerHelper(T* owner = nullptr)
      : owner_(owner),
        listener_(
            MakeComObject<CGFEventListener<CGFEventListenerHelper>>(this, &CGFEventListenerHelper::OnEvent)),
        destroyListener_(MakeComObject<CGFElementDestroyListener<CGFEventListenerHelper>>(
            this, &CGFEventListenerHelper::OnElementDestroy)) {}
  ~CGFEventListenerHelper() {
    Clear();
    listener_->Detach();
    destroyListener_->Detach();
  }
  CGFEventListenerHelper(const CGFEventListenerHelper&) = delete;
  CGFEventListenerHelper& operator=(const CGFEventListenerHelper&) = delete;

  void SetOwner(T* owner) { owner_ = owner; }

  // False, recording nothing, when the element takes no listeners.
  bool Listen(IGFElement* element, DWORD eventId, Handler handler) {
    if (!element) return false;
    ComPtr<IGFEventSupporter> supporter;
    element->QueryInterface(IIDOf<IGFEventSupporter>(), supporter.PutVoid());
    if (!supporter || FAILED(supporter->AddEventListener(eventId, listener_.Get()))) return false;
    supporter->AddDestroyListener(destroyListener_.Get());
    handlers_[{element, eventId}] = handler;
    if (!IsHeld(element)) elements_.emplace_back(element);
    return true;
  }

  // Takes both listeners off every element and forgets them all.
  void Clear() {
    std::vector<ComPtr<IGFElement>> elements = std::move(elements_);
    elements_.clear();
    handlers_.clear();
    for (ComPtr<IGFElement>& element : elements) {
      if (auto supporter = element.template As<IGFEventSupporter>()) {
        supporter->RemoveDestroyListener(destroyListener_.Get());
        supporter->RemoveEventListener(GFEVT_ALL, listener_.Get());
      }
    }
  }

  std::size_t ElementCount() const { return elements_.size(); }
  bool Handles(IGFElement* element, DWORD eventId) const { return handlers_.count({element, eventId}) != 0; }

 private:
  bool IsHeld(IGFElement* element) const {
    return std::any_of(elements_.begin(), elements_.end(),
                       [element](const ComPtr<IGFElement>& held) { return held.Get() == element; });
  }

  HRESULT OnEvent(const GFEvent* event) {
    if (!event) return S_FALSE;
    auto found = handlers_.find({event->sender, event->id});
    if (found == handlers_.end()) return S_FALSE;
    if (!owner_) return S_OK;
    return (owner_->*(found->second))(event);
  }

  HRESULT OnElementDestroy(IGFElement* element) {
    for (auto it = handlers_.begin(); it != handlers_.end();) {
      it = it->first.first == element ? handlers_.erase(it) : std::next(it);
    }
    elements_.erase(
        std::remove_if(elements_.begin(), elements_.end(),
                       [element](const ComPtr<IGFElement>& held) { return held.Get() == element; }),
        elements_.end());
    return S_OK;
  }

  T* owner_;
  ComPtr<CGFEventListener<CGFEventListenerHelper>> listener_;
  ComPtr<CGFElementDestroyListener<CGFEventListenerHelper>> destroyListener_;
  std::map<std::pair<IGFElement*, DWORD>, Handler> handlers_;
  std::vector<ComPtr<IGFElement>> elements_;
};
