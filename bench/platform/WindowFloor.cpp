// What a window costs before the game puts anything in it, the floor under the game's own
// figures (bench/platform/memory-report.py, sdl_frame_figures). Memory: SDL's video, a window and
// the renderer the game makes (GL: Mesa's driver), then the Japanese font face opened and one
// line rasterised, each followed by ten presented frames; peak RSS, RssAnon and RssFile (MB)
// after each step. Time: 600 frames that only clear and present, vsync off (p50, p99). Needs a
// display (run under xvfb-run).
//   sdl_window_floor [WxH]

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/FontLocator.h"

namespace {

double Field(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;
    return -1.0;
}

void Report(const char* step) {
    std::printf("%-34s peak RSS %6.1f, RssAnon %5.1f, RssFile %5.1f\n", step, Field("VmHWM"),
                Field("RssAnon"), Field("RssFile"));
}

void Present(SDL_Renderer* renderer, SDL_Texture* texture = nullptr) {
    for (int i = 0; i < 10; ++i) {
        SDL_SetRenderDrawColor(renderer, 12, 20, 48, 255);
        SDL_RenderClear(renderer);
        if (texture) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1280;
    int height = 720;
    if (argc > 1) std::sscanf(argv[1], "%dx%d", &width, &height);
    Report("start");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    Report("SDL video");
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
               : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    Present(renderer);
    Report((std::string("window, renderer ") + (info.name ? info.name : "?")).c_str());
    auto face = kf::FontLocator::Find("ja", false);
    if (face && TTF_Init() == 0) {
        if (TTF_Font* font = TTF_OpenFontIndex(face->file.c_str(), 40, face->index)) {
            SDL_Surface* line =
                TTF_RenderUTF8_Blended(font, "かな漢字 Kanafall", SDL_Color{255, 255, 255, 255});
            SDL_Texture* texture = line ? SDL_CreateTextureFromSurface(renderer, line) : nullptr;
            Present(renderer, texture);
            Report("the Japanese face, one line drawn");
            if (texture) SDL_DestroyTexture(texture);
            if (line) SDL_FreeSurface(line);
            TTF_CloseFont(font);
        }
        TTF_Quit();
    }
    std::vector<double> ms;
    for (int f = 0; f < 600; ++f) {
        auto start = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(renderer, 12, 20, 48, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("a frame that only clears and presents, %dx%d: p50 %.2f ms, p99 %.2f ms\n", width, height,
                ms[ms.size() / 2], ms[ms.size() * 99 / 100]);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
