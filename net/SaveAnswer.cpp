#include "net/SaveAnswer.h"

#include <algorithm>
#include <iterator>

#include "net/JsonHelper.h"
#include "platform/core/JsonRecord.h"

SaveAnswer ReadSaveAnswer(const kf::HttpResponse& response, bool list, std::optional<AuthResponse>* record) {
    if (response.connectionError) return SaveAnswer::NoConnection;
    // A failing server or a proxy in front of it has not had the last word, whatever its body says.
    if (response.status >= 500 || response.body.empty()) return SaveAnswer::NotStored;
    const std::optional<AuthResponse> read =
        list ? JsonHelper::AuthFromJson(response.body) : kf::JsonRecord::Read<AuthResponse>(response.body);
    if (record) *record = read;
    if (!read) return SaveAnswer::NotStored;
    if (read->success) return SaveAnswer::Stored;
    if (read->status == 401) return SaveAnswer::LoginEnded;
    // The game server's own refusals of the request itself: asked again, it answers the same.
    constexpr int FINAL[] = {400, 403, 404, 410, 422};
    if (!read->error.empty() &&
        std::find(std::begin(FINAL), std::end(FINAL), read->status) != std::end(FINAL))
        return SaveAnswer::RefusedForGood;
    return SaveAnswer::NotStored;
}

bool LeavesQueue(SaveAnswer answer) {
    return answer == SaveAnswer::Stored || answer == SaveAnswer::RefusedForGood;
}
