#include "foundation/fade_image.h"

#include <algorithm>

#include "foundation/object_pooler.h"

void FadeImage::Start() {
    if (!isPlaying) Set(fade);
}

void FadeImage::Set(FADE fadeType) {
    // Two fades writing the opacity at once would let the older one hide the overlay (and clear
    // isPlaying) in the middle of the newer one.
    StopAllCoroutines();
    isPlaying = true;
    gameObject()->SetActive(true);
    switch (fadeType) {
        case FADE::OUT:
            StartCoroutine(FadeOut());
            break;
        case FADE::IN:
            StartCoroutine(FadeIn());
            break;
        case FADE::ON:
            Apply(1.0f);
            break;
        case FADE::OFF:
            gameObject()->SetActive(false);
            break;
    }
}

void FadeImage::Apply(float opacity) {
    if (engine::Image* image = fadeImage.get()) image->color.a = opacity;
}

engine::Routine FadeImage::FadeIn() {
    isPlaying = true;
    float t = 0.0f;
    float opacity = 0.0f;
    while (opacity < 1.0f) {
        t += engine::Time::deltaTime() / kDuration;
        opacity = std::min(t, 1.0f);
        Apply(opacity);
        co_await engine::NextFrame();
    }
    Apply(1.0f);
    co_await engine::NextFrame();
    isPlaying = false;
}

engine::Routine FadeImage::FadeOut() {
    isPlaying = true;
    float t = 0.0f;
    float opacity = 1.0f;
    while (opacity > 0.0f) {
        t += engine::Time::deltaTime() / kDuration;
        opacity = std::max(1.0f - t, 0.0f);
        Apply(opacity);
        // While the pools are still filling (the title scene) the screen stays dark. Without a unit pool
        // there is nothing to wait for.
        co_await engine::WaitUntil([] {
            ObjectPooler* pool = ObjectPooler::Instance();
            return !pool || pool->isLoadComplete;
        });
        co_await engine::NextFrame();
    }
    isPlaying = false;
    gameObject()->SetActive(false);
}
