/*
 * Turns requested text into audio clips across two threads. Request answers from the cache or
 * hands a job to the shared Synthesizer, whose thread puts the samples into the asking voice's
 * Inbox; TakeReady drains that inbox, gives the clips to the audio and trims the cache. The job
 * queue and each inbox have their own mutex, and the two are never held together. Jobs hold weak
 * pointers, so a voice can be destroyed while its words still wait.
 */
#include "platform/sdl/EspeakSpeech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

#include "platform/core/AudioBackend.h"
#include "platform/core/Log.h"
#include "platform/sdl/SdlAudio.h"

namespace kf {
namespace {

// espeak-ng calls this with successive pieces of one text, so samples are appended. user_data is
// the vector given to espeak_Synth, and returning 0 lets synthesis go on.
int Collect(short* wav, int count, espeak_EVENT* events) {
    if (!wav || count <= 0 || !events) return 0;
    auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
    if (out) out->insert(out->end(), wav, wav + count);
    return 0;
}

// The one synthesis thread of the process, started by the first voice.
class Synthesizer {
  public:
    static Synthesizer& Get() {
        // Never destroyed: the thread may be inside espeak-ng when the process ends.
        static Synthesizer* shared = new Synthesizer();
        return *shared;
    }

    void Ask(const std::shared_ptr<EspeakSpeech::Inbox>& inbox, const std::string& text) {
        {
            std::lock_guard<std::mutex> guard(lock);
            // The same text waiting twice for one voice is queued once; another voice's equal text
            // stays a job of its own.
            for (const Job& j : jobs)
                if (j.text == text && j.inbox.lock() == inbox) return;
            jobs.push_back({inbox, text});
            std::size_t mine = 0;
            for (const Job& j : jobs)
                mine += j.inbox.lock() == inbox ? 1 : 0;
            // With a limit of 4, a fifth waiting word removes this voice's oldest. The word being
            // synthesised has already left the queue and is not counted.
            if (mine > EspeakSpeech::MAX_WAITING) {
                auto oldest = std::find_if(jobs.begin(), jobs.end(),
                                           [&](const Job& j) { return j.inbox.lock() == inbox; });
                jobs.erase(oldest);
            }
        }
        wake.notify_one();
    }

  private:
    struct Job {
        std::weak_ptr<EspeakSpeech::Inbox> inbox;
        std::string text;
    };

    Synthesizer() {
        std::thread([this] { Work(); }).detach();
    }

    void Work() {
        // espeak-ng keeps global state: every call to it is made on this thread.
        int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        // If either step fails the thread still takes jobs and returns them without samples, which
        // is how the voice learns that it is unavailable.
        bool ready = rate > 0 && espeak_SetVoiceByName("ja") == EE_OK;
        if (ready) espeak_SetSynthCallback(Collect);
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [this] { return !jobs.empty(); });
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Skips the costly synthesis for a voice that is gone. The pointer is not held
            // meanwhile, so it must be locked again afterwards.
            if (!job.inbox.lock()) continue;
            EspeakSpeech::Inbox::Result result{job.text, {}, {}};
            if (ready)
                espeak_Synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                             nullptr, &result.samples);
            auto inbox = job.inbox.lock();
            if (!inbox) continue;
            std::optional<DeviceSound> device;
            {
                // The format is copied out so that the conversion runs without the lock and
                // TakeReady never waits for it.
                std::lock_guard<std::mutex> guard(inbox->lock);
                device = inbox->device;
            }
            if (device && !result.samples.empty())
                result.converted = {*device, SdlAudio::ToDevice(result.samples, rate, *device)};
            {
                std::lock_guard<std::mutex> guard(inbox->lock);
                inbox->sampleRate = ready ? rate : 0;
                inbox->unavailable = !ready;
                inbox->done.push_back(std::move(result));
            }
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
};

}  // namespace

EspeakSpeech::EspeakSpeech() {
    Synthesizer::Get();
}

void EspeakSpeech::Request(const std::string& text) {
    if (text.empty()) return;
    // A hit moves the word to the front and is answered by the next TakeReady, with no synthesis.
    if (auto it = std::find(cached.begin(), cached.end(), text); it != cached.end()) {
        cached.splice(cached.begin(), cached, it);
        readyFromCache.push_back(text);
        return;
    }
    Synthesizer::Get().Ask(inbox, text);
}

std::vector<Speech::Clip> EspeakSpeech::TakeReady(AudioBackend& audio) {
    std::vector<Inbox::Result> finished;
    int rate = 0;
    bool silent = false;
    std::optional<DeviceSound> device = audio.DeviceFormat();
    {
        std::lock_guard<std::mutex> guard(inbox->lock);
        inbox->device = device;
        // Swapping keeps the lock short; the clips are handed to the audio after it is released.
        finished.swap(inbox->done);
        rate = inbox->sampleRate;
        silent = inbox->unavailable;
    }
    if (silent && !told) {
        told = true;
        Log::Info("Speech unavailable: espeak-ng or its Japanese voice could not be loaded");
    }
    std::vector<Clip> out;
    for (const std::string& text : readyFromCache)
        out.push_back({text, ClipName(text)});
    readyFromCache.clear();
    for (Inbox::Result& r : finished) {
        if (r.samples.empty()) continue;
        // Converted on the synthesis thread when the device was open by then; otherwise here.
        bool ready =
            !r.converted.bytes.empty() && audio.AddDeviceClip(ClipName(r.text), std::move(r.converted));
        // The raw samples are still intact here, so a refused device clip can be converted again.
        if (!ready) audio.AddClip(ClipName(r.text), r.samples, rate);
        // Removing first keeps a word in the list once, even if it was synthesised twice.
        cached.remove(r.text);
        cached.push_front(r.text);
        out.push_back({r.text, ClipName(r.text)});
    }
    // The 33rd word pushes out the one used longest ago.
    while (cached.size() > CACHED_WORDS) {
        // An empty clip takes the old one out of the audio.
        audio.AddClip(ClipName(cached.back()), {}, rate);
        cached.pop_back();
    }
    return out;
}

}  // namespace kf
