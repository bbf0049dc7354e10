#pragma once
// Skeletons: data read from data/skeletons/<name>.json, and the component that plays their animations on
// numbered tracks.
//
// File:
//   {"size": [1.0, 1.6],                        placeholder size in world units (default 1 x 1)
//    "skins": ["default", "Knight"],
//    "bones": [{"name": "root"}, {"name": "Body", "parent": "root", "x": 0, "y": 0.8}],
//    "animations": [{"name": "Attack", "duration": 0.8,
//                    "events": [{"time": 0.4, "name": "Attack", "int": 0, "string": ""}],
//                    "hitBoxes": [{"start": 0.3, "end": 0.5, "box": "weapon",
//                                  "x": 0.5, "y": 0.6, "width": 0.6, "height": 0.4}]}]}
// Bone x and y are offsets from the parent bone (bones have no animated motion: the setup pose is the
// pose). A hit box is active while the animation time is in [start, end); x and y are its centre.
//
// Timing. A track entry's time starts at 0 and grows by the frame's scaled delta × the component's
// timeScale × the entry's timeScale, at frame step 7. In each step the entry covers the span (before,
// after] of its time; its first step after it became current (and after any start delay) covers
// [0, after]. An event at time e of loop k (absolute time k × duration + e) fires in the step whose span
// holds it: so each event fires once per loop, an event at 0 on the first step of each loop, an event at
// the duration at the end of that loop, just before the complete notice; an event at 0 of the next loop
// follows the complete notice. Times are compared with a tolerance of 1e-6 s, so 1 s at 1/60 s steps
// ends on step 60. A looping entry sends complete at the end of every loop, a non-looping one once, when
// it reaches its duration (it then holds its last pose and stays current). An animation of duration 0
// fires its events and complete once. End is sent when an entry is replaced or cleared, start when one
// becomes current; these two are sent at once when a call (SetAnimation, ClearTrack) causes them, and at
// step 7 when a queued entry takes over.
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/render/world_renderer.h"

namespace engine {

struct SkeletonEventData {
    float time = 0.0f;
    std::string name;
    int intValue = 0;
    std::string stringValue;
};

struct SkeletonHitBoxWindow {
    float start = 0.0f, end = 0.0f;
    std::string box;
    Vector2 center, size;  // skeleton space
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0.0f;
    std::vector<SkeletonEventData> events;  // by time
    std::vector<SkeletonHitBoxWindow> hitBoxes;
};

struct SkeletonBoneData {
    std::string name;
    int parent = -1;
    Vector2 local;  // offset from the parent
    Vector2 setup;  // position in skeleton space
};

struct SkeletonData {
    std::string name;
    Vector2 size{1, 1};
    std::vector<std::string> skins;
    std::vector<SkeletonBoneData> bones;
    std::vector<SkeletonAnimationData> animations;

    const SkeletonAnimationData* FindAnimation(std::string_view n) const;
    const SkeletonBoneData* FindBone(std::string_view n) const;
    bool HasSkin(std::string_view n) const;

    // Nothing on an error, which `error` then describes.
    static std::shared_ptr<const SkeletonData> FromJson(const nlohmann::json& j, std::string name,
                                                        std::string* error);
};

class SkeletonAnimation;

// One animation on a track. Entries stay readable after they end.
class TrackEntry {
  public:
    bool loop = false;
    float timeScale = 1.0f;

    int trackIndex() const { return track_; }
    const std::string& animationName() const { return animation_->name; }
    const SkeletonAnimationData& animation() const { return *animation_; }
    float duration() const { return animation_->duration; }
    // Seconds since the entry started (after its start delay), on its own time scale.
    float trackTime() const { return static_cast<float>(time_); }
    // The position within the clip: wraps for a looping entry, holds at the end otherwise.
    float animationTime() const;
    // For a queued entry: the time of the entry before it at which it takes over.
    float delay() const { return static_cast<float>(delay_); }
    bool isComplete() const { return time_ + 1e-6 >= animation_->duration; }
    bool isCurrent() const { return current_; }
    bool hasEnded() const { return ended_; }

  private:
    friend class SkeletonAnimation;
    std::shared_ptr<const SkeletonData> data_;  // keeps the animation alive
    const SkeletonAnimationData* animation_ = nullptr;
    int track_ = 0;
    double time_ = 0.0;
    double delay_ = 0.0;       // queued: the previous entry's time at which this one starts
    double startDelay_ = 0.0;  // current: seconds to wait before the time starts moving
    bool started_ = false;     // its first span has run
    bool current_ = false;
    bool ended_ = false;
};

struct SkeletonHitBox {
    std::string box;
    Vector2 center, size;  // skeleton space, flip applied
};

class SkeletonAnimation : public Component, public WorldDrawable {
  public:
    std::string skeletonName;
    float timeScale = 1.0f;
    Color color = Color::white();  // tint
    bool flipX = false;            // mirrors the skeleton along its x axis
    int sortingOrder = 0;

    // The data named by skeletonName (read on first use), or the data set in code; null when missing.
    const SkeletonData* skeletonData() const;
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);
    // Makes sure the data is loaded; false when it cannot be.
    bool Initialize() { return skeletonData() != nullptr; }

    // False (logged) for a skin the data does not list; a skeleton without a skin list takes any name.
    bool SetSkin(std::string_view skin);
    const std::string& skin() const;
    // Bones have no animated motion, so this only matters to callers that reset a reused skeleton.
    void SetToSetupPose() {}

    // Replaces what plays on the track (the queue too); null (logged) for an unknown animation.
    std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view animation, bool loop);
    // Queues after the last entry of the track. delay > 0: that many seconds of the previous entry's
    // time after it started; delay <= 0: at the end of the previous entry (for a looping one, the end of
    // the loop it is in) plus delay. On an empty track the entry starts at once, after `delay` seconds
    // when positive.
    std::shared_ptr<TrackEntry> AddAnimation(int track, std::string_view animation, bool loop, float delay);
    void ClearTrack(int track);
    void ClearTracks();
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;
    int trackCount() const { return static_cast<int>(tracks_.size()); }

    bool HasBone(std::string_view bone) const;
    // The bone's setup position in skeleton space with flipX applied (zero for an unknown bone).
    Vector2 BoneOffset(std::string_view bone) const;
    // The same in world space through the transform (the object's position for an unknown bone).
    Vector3 BonePosition(std::string_view bone) const;
    // Hit boxes of the current entries active at their animation time.
    std::vector<SkeletonHitBox> ActiveHitBoxes() const;

    using EventListener = std::function<void(TrackEntry&, const SkeletonEventData&)>;
    using EntryListener = std::function<void(TrackEntry&)>;
    int AddEventListener(EventListener fn);
    int AddStartListener(EntryListener fn);
    int AddEndListener(EntryListener fn);
    int AddCompleteListener(EntryListener fn);
    void RemoveListener(int id);

    // One step of `dt` scaled seconds; the animation step calls it.
    void Advance(double dt);

    int drawSortingOrder() const override { return sortingOrder; }
    void CollectWorldDraw(const WorldView& view, DrawList& out) const override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    enum class NoticeKind : uint8_t { Start, End, Complete, Event };
    struct Notice {
        NoticeKind kind;
        std::shared_ptr<TrackEntry> entry;
        const SkeletonEventData* event;
    };
    struct Listener {
        int id;
        NoticeKind kind;
        EventListener onEvent;
        EntryListener onEntry;
    };
    struct Track {
        std::shared_ptr<TrackEntry> current;
        // Lists, not deques: an empty deque holds a block of its own, and there is a track on every unit.
        std::list<std::shared_ptr<TrackEntry>> queue;
    };

    Track& TrackAt(int track);
    std::shared_ptr<TrackEntry> MakeEntry(int track, std::string_view animation, bool loop);
    void MakeCurrent(Track& t, std::shared_ptr<TrackEntry> entry);
    void EndCurrent(Track& t);
    void AdvanceTrack(Track& t, double dt);
    // Posts what happens in (before, after] of the entry's time ([0, after] on its first span); `ending`:
    // the entry is replaced at `after`.
    void Span(const std::shared_ptr<TrackEntry>& e, double before, double after, bool first, bool ending);
    void Post(NoticeKind kind, const std::shared_ptr<TrackEntry>& e, const SkeletonEventData* ev = nullptr);
    void Drain();
    int AddListener(Listener l);

    mutable std::shared_ptr<const SkeletonData> data_;
    mutable std::string resolvedName_;
    mutable bool resolved_ = false;
    bool dataFromCode_ = false;
    mutable std::string skin_;
    mutable bool skinChosen_ = false;
    std::vector<Track> tracks_;
    std::list<Notice> notices_;
    bool draining_ = false;
    std::vector<Listener> listeners_;
    int nextListenerId_ = 1;
    bool listenersRemoved_ = false;
};

}  // namespace engine
