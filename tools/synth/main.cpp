// kanafall-synth OUT_DIR [CLIP...]: writes OUT_DIR/<clip>.wav for the named clips, or for all of them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Clips.h"
#include "Wav.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kanafall-synth OUT_DIR [CLIP...]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::vector<const synth::Clip*> wanted;
    for (int i = 2; i < argc; ++i) {
        const synth::Clip* found = nullptr;
        for (const synth::Clip& clip : synth::Catalogue())
            if (clip.name == argv[i]) found = &clip;
        // A name the game asks for that we cannot make must stop the build, not ship silence.
        if (!found) {
            std::fprintf(stderr, "kanafall-synth: no clip named '%s'\n", argv[i]);
            return 1;
        }
        wanted.push_back(found);
    }
    if (wanted.empty())
        for (const synth::Clip& clip : synth::Catalogue())
            wanted.push_back(&clip);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    for (const synth::Clip* clip : wanted) {
        const std::filesystem::path path = dir / (std::string(clip->name) + ".wav");
        if (!synth::WriteWav(path.string(), clip->make())) {
            std::fprintf(stderr, "kanafall-synth: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
