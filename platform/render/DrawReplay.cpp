/*
 * Plays a recorded list through an SDL renderer in list order, passing on the clip only when it
 * changes and the blend and colour state for every command.
 */
#include "platform/render/DrawReplay.hpp"

#include <SDL2/SDL.h>

namespace wk {

void drawEachCommand(SDL_Renderer* renderer, const DrawList& commands)
{
    SDL_Rect clip{};
    bool clipSet = false;
    for (const DrawCommand& command : commands) {
        // clipSet forces the first command's clip through, even one equal to the zeroed initial
        // value.
        if (!clipSet || !SDL_RectEquals(&clip, &command.clip)) {
            clip = command.clip;
            clipSet = true;
            SDL_RenderSetClipRect(renderer, &clip);
        }
        if (command.kind == DrawCommand::Kind::Fill) {
            SDL_SetRenderDrawBlendMode(renderer, command.blend);
            SDL_SetRenderDrawColor(renderer, command.color.r, command.color.g, command.color.b, command.color.a);
            SDL_RenderFillRect(renderer, &command.destination);
        } else {
            // Blend mode and alpha stay on the texture, so commands sharing one must each set
            // their own.
            SDL_SetTextureBlendMode(command.texture, command.blend);
            SDL_SetTextureAlphaMod(command.texture, command.color.a);
            SDL_RenderCopy(renderer, command.texture, &command.source, &command.destination);
        }
    }
}

} // namespace wk
