/*
 * Parses skeleton JSON into shared read-only data and plays its clips on tracks, each holding a
 * current entry and a queue. Calls such as SetAnimation, and Advance once per step, first change
 * the tracks and post notices; Drain then delivers these in order, so listeners can call back into
 * the component without disturbing a half-made change. AdvanceTrack moves entry times and Span
 * turns the stretch covered into event and complete notices. Hit boxes and drawing read the
 * current entries, while bones come straight from the data.
 */
#include "engine/animation/skeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/animation/animation_system.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Shared by looping, takeover and span tests in seconds, so that they agree on which side of a
// boundary a time lies.
constexpr double kEps = 1e-6;
// A span never fires more loops than this; a tiny clip under a huge step skips the rest.
constexpr long long kMaxLoopsPerStep = 1000;

// A missing or null key leaves the default already in `out`. A value of the wrong type throws,
// which FromJson turns into its error text.
template <class T>
void Optional(const json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null()) out = it->get<T>();
}

std::string RequiredName(const json& j, const char* what) {
    auto it = j.find("name");
    if (it == j.end()) throw std::runtime_error(std::string(what) + " without a name");
    std::string n = it->get<std::string>();
    if (n.empty()) throw std::runtime_error(std::string(what) + " with an empty name");
    return n;
}

Vector2 ReadPair(const json& j, const char* what) {
    if (!j.is_array() || j.size() != 2) throw std::runtime_error(std::string(what) + " must be [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

}  // namespace

// ---------------------------------------------------------------- data

const SkeletonAnimationData* SkeletonData::FindAnimation(std::string_view n) const {
    // The result points into the vector, so it lasts only as long as this data does; a TrackEntry
    // holds the data for that reason.
    for (const auto& a : animations)
        if (a.name == n) return &a;
    return nullptr;
}

const SkeletonBoneData* SkeletonData::FindBone(std::string_view n) const {
    for (const auto& b : bones)
        if (b.name == n) return &b;
    return nullptr;
}

bool SkeletonData::HasSkin(std::string_view n) const {
    return std::find(skins.begin(), skins.end(), n) != skins.end();
}

std::shared_ptr<const SkeletonData> SkeletonData::FromJson(const json& j, std::string name,
                                                           std::string* error) {
    auto d = std::make_shared<SkeletonData>();
    d->name = std::move(name);
    try {
        if (!j.is_object()) throw std::runtime_error("the skeleton is not a JSON object");
        if (auto it = j.find("size"); it != j.end()) d->size = ReadPair(*it, "size");
        if (auto it = j.find("skins"); it != j.end())
            for (const json& s : *it)
                d->skins.push_back(s.get<std::string>());
        if (auto it = j.find("bones"); it != j.end()) {
            for (const json& b : *it) {
                SkeletonBoneData bone;
                bone.name = RequiredName(b, "a bone");
                if (d->FindBone(bone.name)) throw std::runtime_error("bone \"" + bone.name + "\" twice");
                Optional(b, "x", bone.local.x);
                Optional(b, "y", bone.local.y);
                std::string parent;
                Optional(b, "parent", parent);
                bone.setup = bone.local;
                if (!parent.empty()) {
                    // Only bones already read can be found, so the parent's setup is final and one
                    // addition suffices: a head at (0, 0.5) under a body whose setup is (0, 0.8)
                    // gets (0, 1.3). The order also rules out parent cycles.
                    const SkeletonBoneData* p = d->FindBone(parent);
                    if (!p)
                        throw std::runtime_error("bone \"" + bone.name + "\": parent \"" + parent +
                                                 "\" must come before it");
                    // `p` points into d->bones, so it must be used before the push_back below,
                    // which may reallocate the vector.
                    bone.parent = static_cast<int>(p - d->bones.data());
                    bone.setup = p->setup + bone.local;
                }
                d->bones.push_back(std::move(bone));
            }
        }
        if (auto it = j.find("animations"); it != j.end()) {
            for (const json& a : *it) {
                SkeletonAnimationData anim;
                anim.name = RequiredName(a, "an animation");
                if (d->FindAnimation(anim.name))
                    throw std::runtime_error("animation \"" + anim.name + "\" twice");
                Optional(a, "duration", anim.duration);
                // The negated comparison also rejects NaN, which would pass a plain `duration < 0`
                // test.
                if (!(anim.duration >= 0.0f) || !std::isfinite(anim.duration))
                    throw std::runtime_error("animation \"" + anim.name + "\": bad duration");
                if (auto ev = a.find("events"); ev != a.end()) {
                    for (const json& e : *ev) {
                        SkeletonEventData event;
                        event.name = RequiredName(e, "an event");
                        Optional(e, "time", event.time);
                        Optional(e, "int", event.intValue);
                        Optional(e, "string", event.stringValue);
                        if (!(event.time >= 0.0f && event.time <= anim.duration)) {
                            // Kept, at the nearest end, so a misplaced key still fires once a loop.
                            Log::Warning("skeleton " + d->name + ": event \"" + event.name + "\" of \"" +
                                         anim.name +
                                         "\" lies outside the animation; moved to its nearest end");
                            // In a clip of 0.8 s an event at 1.2 moves to 0.8 and one at -0.1 to
                            // 0. NaN needs its own case because clamping cannot order it.
                            event.time =
                                std::isnan(event.time) ? 0.0f : Mathf::Clamp(event.time, 0.0f, anim.duration);
                        }
                        anim.events.push_back(std::move(event));
                    }
                    // Stable, so events with equal times fire in the order the file lists them.
                    std::stable_sort(anim.events.begin(), anim.events.end(),
                                     [](const SkeletonEventData& x, const SkeletonEventData& y) {
                                         return x.time < y.time;
                                     });
                }
                if (auto hb = a.find("hitBoxes"); hb != a.end()) {
                    for (const json& h : *hb) {
                        SkeletonHitBoxWindow w;
                        Optional(h, "start", w.start);
                        Optional(h, "end", w.end);
                        Optional(h, "box", w.box);
                        Optional(h, "x", w.center.x);
                        Optional(h, "y", w.center.y);
                        Optional(h, "width", w.size.x);
                        Optional(h, "height", w.size.y);
                        // A window with end equal to start is accepted, but the half-open test in
                        // ActiveHitBoxes never finds it active.
                        if (w.box.empty() || !(w.end >= w.start))
                            throw std::runtime_error("animation \"" + anim.name +
                                                     "\": a hit box needs a box name and end >= start");
                        anim.hitBoxes.push_back(std::move(w));
                    }
                }
                d->animations.push_back(std::move(anim));
            }
        }
    } catch (const std::exception& e) {
        // Any failure discards the whole skeleton, so callers never see one that is partly read.
        if (error) *error = e.what();
        return nullptr;
    }
    return d;
}

float TrackEntry::animationTime() const {
    double d = animation_->duration;
    if (d <= 0.0) return 0.0f;
    if (!loop) return static_cast<float>(std::min(time_, d));
    // The tolerance is added before the wrap and taken off after it, so a time just short of a
    // loop end reads as the start of the next loop. With d = 0.5, time 1.2 gives 0.2, while
    // 0.9999999 gives about -0.0000001, which the clamp below turns into 0.
    double t = std::fmod(time_ + kEps, d) - kEps;
    return static_cast<float>(std::max(t, 0.0));
}

// ---------------------------------------------------------------- data and skin

const SkeletonData* SkeletonAnimation::skeletonData() const {
    if (dataFromCode_) return data_.get();
    // Looks the name up again only when it changes. A failed lookup is remembered as well, so a
    // missing skeleton is not requested on every call. New data drops the chosen skin, but entries
    // already on tracks go on with the data they hold.
    if (!resolved_ || resolvedName_ != skeletonName) {
        resolved_ = true;
        resolvedName_ = skeletonName;
        data_ = nullptr;
        skinChosen_ = false;
        if (!skeletonName.empty())
            if (Engine* e = Engine::Current()) data_ = e->System<AnimationSystem>().Skeleton(skeletonName);
    }
    return data_.get();
}

void SkeletonAnimation::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    data_ = std::move(data);
    // Data set in code wins over later changes to skeletonName. Passing null ends that, and the
    // next use looks the current name up.
    dataFromCode_ = data_ != nullptr;
    resolved_ = false;
    skinChosen_ = false;
    if (data_) skeletonName = data_->name;
}

// Chosen on first use after the data changes: "default" if listed, otherwise the first skin, or
// empty when there is no list.
const std::string& SkeletonAnimation::skin() const {
    if (!skinChosen_) {
        const SkeletonData* d = skeletonData();
        skinChosen_ = true;
        if (d && !d->skins.empty())
            skin_ = d->HasSkin("default") ? std::string("default") : d->skins.front();
        else
            skin_.clear();
    }
    return skin_;
}

bool SkeletonAnimation::SetSkin(std::string_view s) {
    const SkeletonData* d = skeletonData();
    if (d && !d->skins.empty() && !d->HasSkin(s)) {
        Log::Error("skeleton " + d->name + ": no skin \"" + std::string(s) + "\"");
        return false;
    }
    skin();  // settle the default first, so a later data lookup does not overwrite the choice
    skin_ = std::string(s);
    return true;
}

// ---------------------------------------------------------------- tracks

SkeletonAnimation::Track& SkeletonAnimation::TrackAt(int track) {
    // Growing may move every Track, so a Track reference must not be used after a Drain: a
    // listener may start an animation on a higher track.
    if (track >= static_cast<int>(tracks_.size())) tracks_.resize(static_cast<size_t>(track) + 1);
    return tracks_[static_cast<size_t>(track)];
}

// Does all the checking for SetAnimation and AddAnimation before either touches a track, so a
// failed call leaves what is playing, and the queue, unchanged.
std::shared_ptr<TrackEntry> SkeletonAnimation::MakeEntry(int track, std::string_view animation, bool loop) {
    if (track < 0 || track > 63) {
        Log::Error("skeleton: track " + std::to_string(track) + " is out of range (0 to 63)");
        return nullptr;
    }
    // Called for its effect: it fills `data_`, which the lines below use directly.
    skeletonData();
    if (!data_) {
        Log::Error("skeleton '" + skeletonName + "' has no data; cannot play \"" + std::string(animation) +
                   "\"");
        return nullptr;
    }
    const SkeletonAnimationData* a = data_->FindAnimation(animation);
    if (!a) {
        Log::Error("skeleton " + data_->name + ": no animation \"" + std::string(animation) + "\"");
        return nullptr;
    }
    auto e = std::make_shared<TrackEntry>();
    // Shared ownership keeps `animation_`, a plain pointer into this data, valid after the
    // component changes skeleton or the entry ends.
    e->data_ = data_;
    e->animation_ = a;
    e->track_ = track;
    e->loop = loop;
    return e;
}

void SkeletonAnimation::EndCurrent(Track& t) {
    if (!t.current) return;
    std::shared_ptr<TrackEntry> old = std::move(t.current);
    t.current = nullptr;
    // The flags change before the notice is posted, so an end listener already sees the entry as
    // ended and no longer current.
    old->current_ = false;
    old->ended_ = true;
    Post(NoticeKind::End, old);
}

void SkeletonAnimation::MakeCurrent(Track& t, std::shared_ptr<TrackEntry> entry) {
    entry->current_ = true;
    t.current = entry;
    Post(NoticeKind::Start, entry);
}

std::shared_ptr<TrackEntry> SkeletonAnimation::SetAnimation(int track, std::string_view animation,
                                                            bool loop) {
    auto e = MakeEntry(track, animation, loop);
    if (!e) return nullptr;
    Track& t = TrackAt(track);
    // Dropped queue entries send no end notice, as they never became current and sent no start.
    t.queue.clear();
    EndCurrent(t);
    MakeCurrent(t, e);
    // Unless a drain is already running, listeners run here, before the caller has the entry. One
    // of them may replace it, so the returned entry can already have ended.
    Drain();
    return e;
}

std::shared_ptr<TrackEntry> SkeletonAnimation::AddAnimation(int track, std::string_view animation, bool loop,
                                                            float delay) {
    auto e = MakeEntry(track, animation, loop);
    if (!e) return nullptr;
    Track& t = TrackAt(track);
    if (!t.current) {
        // The start notice goes out now even with a delay; only the entry's time waits. A delay of
        // zero or less starts it without a wait.
        e->startDelay_ = delay > 0.0f ? delay : 0.0;
        MakeCurrent(t, e);
        Drain();
        return e;
    }
    // The delay counts on the time of the entry directly ahead, which may itself still be queued.
    const TrackEntry& last = t.queue.empty() ? *t.current : *t.queue.back();
    double at = delay;
    if (delay <= 0.0f) {
        double d = last.animation_->duration;
        double end = d;
        // With a duration of 0.5 and time 1.2, floor(2.4) + 1 = 3 loops put the end at 1.5; a
        // delay of -0.2 then gives 1.3. An entry still in the queue has time 0, so this is the end
        // of its first loop.
        if (last.loop && d > 0.0) end = d * (std::floor((last.time_ + kEps) / d) + 1.0);
        at = std::max(end + delay, 0.0);
    }
    e->delay_ = at;
    t.queue.push_back(e);
    return e;
}

void SkeletonAnimation::ClearTrack(int track) {
    // A track that was never used is ignored without a log, unlike a bad track number in
    // SetAnimation.
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
    Track& t = tracks_[static_cast<size_t>(track)];
    t.queue.clear();
    EndCurrent(t);
    Drain();
}

void SkeletonAnimation::ClearTracks() {
    for (Track& t : tracks_) {
        t.queue.clear();
        EndCurrent(t);
    }
    // Drained after the loop, not inside it: a listener may add a track, and the resize would
    // invalidate the iteration.
    Drain();
}

std::shared_ptr<TrackEntry> SkeletonAnimation::GetCurrent(int track) const {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[static_cast<size_t>(track)].current;
}

// ---------------------------------------------------------------- time

void SkeletonAnimation::Advance(double dt) {
    // Negative steps and negative time scales count as zero, so entries never run backwards.
    if (dt < 0.0) dt = 0.0;
    double scaled = dt * static_cast<double>(std::max(timeScale, 0.0f));
    for (size_t i = 0; i < tracks_.size(); ++i)
        AdvanceTrack(tracks_[i], scaled);
    // Delivery waits until every track has moved, so a listener that looks at another track sees
    // it at the same step.
    Drain();
}

void SkeletonAnimation::AdvanceTrack(Track& t, double dt) {
    // Notices are only posted here, not dispatched, so nothing changes the track meanwhile.
    double real = dt;
    // Each pass after the first follows a takeover, so several short queued entries can play
    // within one step. After 64 passes the rest of the step is dropped.
    for (int guard = 0; t.current && guard < 64; ++guard) {
        std::shared_ptr<TrackEntry> cur = t.current;
        if (cur->startDelay_ > 0.0) {
            // The wait runs on the component's time scale, not the entry's. With 0.01 s of delay
            // left and a step of 0.03, the entry plays the remaining 0.02 in this same step.
            double used = std::min(real, cur->startDelay_);
            cur->startDelay_ -= used;
            real -= used;
            if (cur->startDelay_ > kEps) return;
            cur->startDelay_ = 0.0;
        }
        const double scale = std::max(static_cast<double>(cur->timeScale), 0.0);
        const double before = cur->time_;
        const double advance = real * scale;
        const double after = before + advance;
        const bool first = !cur->started_;
        if (!t.queue.empty() && t.queue.front()->delay_ <= after + kEps) {
            // The queued entry takes over inside this step; the rest of the step is its own.
            double at = std::max(t.queue.front()->delay_, before);
            Span(cur, before, at, first, true);
            cur->time_ = at;
            cur->started_ = true;
            // Converts the unused part back from this entry's time scale. At scale 2, a step of
            // 0.1 from 1.4 reaches 1.6; a takeover at 1.5 leaves 0.1 × 0.1 / 0.2 = 0.05 for the
            // next entry. With no advance there is nothing to divide by and the next entry gets
            // the whole step.
            real = advance > 0.0 ? real * std::max(after - at, 0.0) / advance : real;
            std::shared_ptr<TrackEntry> next = t.queue.front();
            t.queue.pop_front();
            EndCurrent(t);
            MakeCurrent(t, next);
            continue;
        }
        Span(cur, before, after, first, false);
        // Notices from Span are delivered after this, so a listener reads the time at the end of
        // the step in trackTime, not the moment of the event.
        cur->time_ = after;
        cur->started_ = true;
        return;
    }
}

void SkeletonAnimation::Span(const std::shared_ptr<TrackEntry>& e, double before, double after, bool first,
                             bool ending) {
    const SkeletonAnimationData& a = *e->animation_;
    const double d = a.duration;
    // Both bounds carry the same tolerance, so one step's upper bound is the next one's lower
    // bound and no event is missed or sent twice between them. The infinite bound lets the first
    // span include time 0.
    const double lo = first ? -std::numeric_limits<double>::infinity() : before + kEps;
    const double hi = after + kEps;
    auto in = [&](double x) { return x > lo && x <= hi; };
    if (d <= 0.0) {
        // A clip without length has no loops to count, so it fires on its first span alone, even
        // when set to loop.
        if (!first) return;
        for (const auto& ev : a.events)
            Post(NoticeKind::Event, e, &ev);
        Post(NoticeKind::Complete, e);
        return;
    }
    if (!e->loop) {
        for (const auto& ev : a.events)
            if (in(ev.time)) Post(NoticeKind::Event, e, &ev);
        if (in(d)) Post(NoticeKind::Complete, e);
        return;
    }
    // With d = 0.5, before 0.9 and after 1.6, loops 1 to 3 are checked: 1 and 2 complete at 1.0
    // and 1.5, and loop 3 contributes just its events up to 1.6. On a first span counting starts
    // at loop 0.
    long long kLo = first ? 0 : std::max(0LL, static_cast<long long>(std::floor(lo / d)));
    long long kHi = static_cast<long long>(std::floor(hi / d));
    // Keeps the latest loops and drops the earlier ones.
    if (kHi - kLo > kMaxLoopsPerStep) kLo = kHi - kMaxLoopsPerStep;
    for (long long k = kLo; k <= kHi; ++k) {
        const double base = static_cast<double>(k) * d;
        // When d = 0.5 and the takeover is at 1.5, loop 2 still completes but loop 3 sends
        // nothing. Testing k > 0 lets an entry replaced at time 0 still send its events at 0.
        if (ending && k > 0 && base >= after - kEps)
            break;  // a new loop starting as the entry ends never plays
        for (const auto& ev : a.events)
            if (in(base + ev.time)) Post(NoticeKind::Event, e, &ev);
        if (in(base + d)) Post(NoticeKind::Complete, e);
    }
}

// ---------------------------------------------------------------- listeners

void SkeletonAnimation::Post(NoticeKind kind, const std::shared_ptr<TrackEntry>& e,
                             const SkeletonEventData* ev) {
    // `ev` is a plain pointer into the clip; the entry stored beside it holds the data, so it
    // stays valid until delivery.
    notices_.push_back({kind, e, ev});
}

void SkeletonAnimation::Drain() {
    if (draining_) return;  // the outer drain takes what a listener causes, in order
    draining_ = true;
    while (!notices_.empty()) {
        // Taken off the list before any call, since listeners may append further notices.
        Notice n = std::move(notices_.front());
        notices_.pop_front();
        // Fixed per notice: a listener added during delivery misses this notice but receives the
        // ones after it.
        const size_t count = listeners_.size();
        for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
            if (listeners_[i].kind != n.kind) continue;
            if (n.kind == NoticeKind::Event) {
                EventListener fn = listeners_[i].onEvent;  // a copy: the listener may remove itself
                if (fn) fn(*n.entry, *n.event);
            } else {
                EntryListener fn = listeners_[i].onEntry;
                if (fn) fn(*n.entry);
            }
        }
    }
    draining_ = false;
    // Removed listeners stay as blank slots while draining, because erasing them would shift the
    // indices in use by the loop above.
    if (listenersRemoved_) {
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                        [](const Listener& l) { return !l.onEvent && !l.onEntry; }),
                         listeners_.end());
        listenersRemoved_ = false;
    }
}

int SkeletonAnimation::AddListener(Listener l) {
    // Overwrites the 0 that the Add functions pass in; real ids count up from 1.
    l.id = nextListenerId_++;
    listeners_.push_back(std::move(l));
    return listeners_.back().id;
}

int SkeletonAnimation::AddEventListener(EventListener fn) {
    return AddListener({0, NoticeKind::Event, std::move(fn), nullptr});
}
int SkeletonAnimation::AddStartListener(EntryListener fn) {
    return AddListener({0, NoticeKind::Start, nullptr, std::move(fn)});
}
int SkeletonAnimation::AddEndListener(EntryListener fn) {
    return AddListener({0, NoticeKind::End, nullptr, std::move(fn)});
}
int SkeletonAnimation::AddCompleteListener(EntryListener fn) {
    return AddListener({0, NoticeKind::Complete, nullptr, std::move(fn)});
}

void SkeletonAnimation::RemoveListener(int id) {
    for (Listener& l : listeners_)
        if (l.id == id) {
            // Blanking stops the listener at once, even for the notice now being delivered if its
            // turn has not come. An unknown id does nothing.
            l.onEvent = nullptr;
            l.onEntry = nullptr;
            listenersRemoved_ = true;
        }
    if (!draining_ && listenersRemoved_) {
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                        [](const Listener& l) { return !l.onEvent && !l.onEntry; }),
                         listeners_.end());
        listenersRemoved_ = false;
    }
}

// ---------------------------------------------------------------- bones, hit boxes

bool SkeletonAnimation::HasBone(std::string_view bone) const {
    const SkeletonData* d = skeletonData();
    return d && d->FindBone(bone);
}

Vector2 SkeletonAnimation::BoneOffset(std::string_view bone) const {
    const SkeletonData* d = skeletonData();
    const SkeletonBoneData* b = d ? d->FindBone(bone) : nullptr;
    if (!b) return {};
    return {flipX ? -b->setup.x : b->setup.x, b->setup.y};
}

Vector3 SkeletonAnimation::BonePosition(std::string_view bone) const {
    return transform()->TransformPoint(Vector3(BoneOffset(bone)));
}

std::vector<SkeletonHitBox> SkeletonAnimation::ActiveHitBoxes() const {
    std::vector<SkeletonHitBox> out;
    for (const Track& t : tracks_) {
        // An entry that has not had its first span, because it was just set or is waiting out a
        // start delay, has no active boxes even if a window starts at 0.
        if (!t.current || !t.current->started_) continue;
        float at = t.current->animationTime();
        // The tolerance moves both edges alike: for a window from 0.3 to 0.5, time 0.2999995 is
        // inside and 0.4999995 is already outside. A finished non-looping entry stays at its
        // duration, so a window reaching beyond that stays active until the entry is replaced or
        // cleared.
        for (const auto& w : t.current->animation_->hitBoxes)
            if (at + 1e-6f >= w.start && at + 1e-6f < w.end)
                out.push_back({w.box, {flipX ? -w.center.x : w.center.x, w.center.y}, w.size});
    }
    return out;
}

// ---------------------------------------------------------------- frame and drawing

void SkeletonAnimation::CollectWorldDraw(const WorldView& view, DrawList& out) const {
    const SkeletonData* d = skeletonData();
    if (!d || color.a <= 0.0f) return;
    DrawCommand cmd;
    const std::string& s = skin();
    // Skin "Knight" of a skeleton named "Orc" asks for the sprite "Orc/Knight".
    cmd.sprite = s.empty() ? d->name : d->name + "/" + s;
    // The label shows the lowest-numbered track that has a current entry.
    for (const Track& t : tracks_)
        if (t.current) {
            cmd.label = t.current->animationName();
            break;
        }
    cmd.color = color;
    cmd.flipX = flipX;
    // The root stands at the bottom middle of the placeholder.
    view.AddQuad(out, *transform(), {0.0f, d->size.y * 0.5f}, d->size, std::move(cmd));
}

void SkeletonAnimation::OnEnable() {
    Engine& e = Engine::Get();
    e.System<AnimationSystem>().Add(this);
    e.System<WorldRenderer>().Add(this, this);
}

// Tracks and queues are left alone, so after enabling again the entries go on from the times they
// had reached.
void SkeletonAnimation::OnDisable() {
    Engine& e = Engine::Get();
    if (auto* s = e.FindSystem<AnimationSystem>()) s->Remove(this);
    if (auto* r = e.FindSystem<WorldRenderer>()) r->Remove(this);
}

}  // namespace engine
