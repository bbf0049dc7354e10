#pragma once
// The rate-this-app prompt: the game counts events that show the player is enjoying it and asks the prompt
// to show itself at calm moments; the prompt decides by its own rule whether it does.
namespace kits {

class RatePrompt {
  public:
    virtual ~RatePrompt() = default;
    virtual void CountCustomEvent() = 0;
    // True when the prompt came up.
    virtual bool ShowIfDue() = 0;
};

// ---------------------------------------------------------------- in-process implementation

// Shows once enough events were counted since it last showed.
class LocalRatePrompt final : public RatePrompt {
  public:
    explicit LocalRatePrompt(int eventsNeeded = 3) { SetEventsNeeded(eventsNeeded); }

    void CountCustomEvent() override { ++events_; }
    bool ShowIfDue() override;

    void SetEventsNeeded(int events) { eventsNeeded_ = events > 0 ? events : 1; }
    int customEvents() const { return events_; }
    int timesShown() const { return shown_; }

  private:
    int eventsNeeded_ = 3;
    int events_ = 0;
    int shown_ = 0;
};

}  // namespace kits
