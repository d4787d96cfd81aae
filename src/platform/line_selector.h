// The line as the board opens it: which backend stands behind COM1 or COM2
// (a serial device or the network modem) is known only once VEKO.INI has been
// read, so the selector makes its backend at the first open.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/port.h"

namespace platform {

class LineSelector : public Port {
 public:
  using Factory = std::function<std::unique_ptr<Port>(const LineChoice&)>;
  explicit LineSelector(Factory factory) : factory_(std::move(factory)) {}

  // Chooses the backend; takes effect at the next open of a fresh selector.
  void Choose(const LineChoice& choice) override {
    if (!backend_) choice_ = choice;
  }

  bool Open(const LineSettings& settings) override {
    if (!backend_) {
      backend_ = factory_(choice_);
      if (backend_) backend_->AwaitCall(awaiting_call_);
    }
    return backend_ != nullptr && backend_->Open(settings);
  }
  void Close() override {
    if (backend_) backend_->Close();
  }
  bool Write(std::string_view bytes) override { return backend_ && backend_->Write(bytes); }
  std::string ReadAvailable() override {
    return backend_ ? backend_->ReadAvailable() : std::string();
  }
  void PrepareWait(WaitSet& set) override {
    if (backend_) backend_->PrepareWait(set);
  }
  bool Carrier() override { return backend_ && backend_->Carrier(); }
  bool CarrierAsSeen() override { return backend_ && backend_->CarrierAsSeen(); }
  bool ModemAnswersAtOnce() const override { return backend_ && backend_->ModemAnswersAtOnce(); }
  void Flush() override {
    if (backend_) backend_->Flush();
  }
  bool Backlogged(int wait_ms) override { return backend_ && backend_->Backlogged(wait_ms); }
  bool WriteEscape(std::string_view sequence) override {
    return backend_ && backend_->WriteEscape(sequence);
  }
  void AwaitCall(bool waiting) override {
    awaiting_call_ = waiting;
    if (backend_) backend_->AwaitCall(waiting);
  }
  std::unique_ptr<LineLoan> LendToChild(bool binary) override {
    return backend_ ? backend_->LendToChild(binary) : nullptr;
  }
  std::string CallOrigin() const override {
    return backend_ ? backend_->CallOrigin() : std::string();
  }
  WindowSize CallerWindow() const override {
    return backend_ ? backend_->CallerWindow() : WindowSize();
  }
  std::vector<std::string> TakeLineNotes() override {
    return backend_ ? backend_->TakeLineNotes() : std::vector<std::string>();
  }
  std::string OpenError() const override {
    return backend_ ? backend_->OpenError() : std::string();
  }

 private:
  Factory factory_;
  LineChoice choice_;
  bool awaiting_call_ = true;
  std::unique_ptr<Port> backend_;
};

}  // namespace platform
