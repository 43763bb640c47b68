#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>

// The floor of a launch in a window: a process that opens a 2x phone window with SDL's own choice of
// renderer, draws one full-screen picture, presents it and exits. launch-in-window.sh times it as it times
// the app.
//
//   window_floor PICTURE

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_floor PICTURE\n");
        return 2;
    }
    constexpr int kWidth = 640;
    constexpr int kHeight = 960;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Surface* picture = renderer ? IMG_Load(argv[1]) : nullptr;
    SDL_Texture* texture = picture ? SDL_CreateTextureFromSurface(renderer, picture) : nullptr;
    int code = 1;
    if (texture) {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        code = 0;
    } else {
        std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    }
    if (texture)
        SDL_DestroyTexture(texture);
    if (picture)
        SDL_FreeSurface(picture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
    return code;
}
