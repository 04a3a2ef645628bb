// Requests per second and tail latency of the two hottest reads, over HTTPS on loopback, with a
// kept-alive connection per client thread. Run: kanafall_server_bench (starts its own server).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ServerProcess.h"

namespace {

using kanafall::test::ServerProcess;

// StartServer fills these five before a benchmark runs; the client threads then only read them, so
// they need no lock.
std::unique_ptr<ServerProcess> server;
std::string base;
std::string caFile;
std::string token;
int groupId = 0;

// libcurl calls this once for each piece of a body, so it appends. Returning fewer bytes than were
// offered would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// One connection with its own headers and body buffer. Reusing the handle lets libcurl keep the
// connection open between requests. The token is copied into the header on construction, so a
// Client made before sign-up would send an empty one.
struct Client {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{curl_easy_init(), curl_easy_cleanup};
    curl_slist* headers = nullptr;
    std::string body;

    Client() {
        headers = curl_slist_append(headers, ("Authorization: " + token).c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
        // Keeps libcurl from using signals for its timeouts, which doesn't work with several
        // threads.
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    }
    ~Client() { curl_slist_free_all(headers); }
    // The body is emptied first because Collect only appends. True means the transfer finished and
    // brought at least one byte.
    bool Get(const std::string& path) {
        body.clear();
        curl_easy_setopt(curl.get(), CURLOPT_URL, (base + path).c_str());
        return curl_easy_perform(curl.get()) == CURLE_OK && !body.empty();
    }
};

// Runs once in each benchmark thread, with its own client and timings. The percentiles are indexes
// into the sorted times: with 200 requests, p50 is entry 100 and p99 entry 198.
void Run(benchmark::State& state, const std::string& path) {
    Client client;
    std::vector<double> micros;
    micros.reserve(4096);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!client.Get(path)) {
            // SkipWithError doesn't leave the loop by itself.
            state.SkipWithError("request failed");
            break;
        }
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        // Counters are summed over the threads by default; averaging keeps four threads at 300 us
        // each from showing as 1200.
        state.counters["p50_us"] =
            benchmark::Counter(micros[micros.size() / 2], benchmark::Counter::kAvgThreads);
        state.counters["p99_us"] = benchmark::Counter(
            micros[std::min(micros.size() - 1, micros.size() * 99 / 100)], benchmark::Counter::kAvgThreads);
    }
    state.counters["req_per_s"] =
        benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
}

void BM_GroupWords(benchmark::State& state) {
    Run(state, "/game/groups/" + std::to_string(groupId) + "/words.json");
}
void BM_DeckList(benchmark::State& state) {
    Run(state, "/game/userdecks.json?page=1");
}

// Wall-clock time, since a client thread mostly waits for the answer and its CPU time would hide
// that.
BENCHMARK(BM_GroupWords)->Threads(1)->Threads(4)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DeckList)->Threads(1)->Threads(4)->UseRealTime()->MinTime(2.0);

bool StartServer() {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kanafall-server-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    server = std::make_unique<ServerProcess>(pattern);
    if (!server->Start()) return false;
    base = "https://127.0.0.1:" + std::to_string(server->Port());
    caFile = (server->DataDir() / "tls" / "ca.pem").string();
    // One player; its first library group is the one the word benchmark reads.
    std::string answer;
    CURL* c = curl_easy_init();
    std::string form = "email=bench%40school.example&password=long%20enough";
    curl_easy_setopt(c, CURLOPT_URL, (base + "/game/new_account").c_str());
    curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    // libcurl keeps only the pointer, so the form must live until the transfer is done.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    bool ok = curl_easy_perform(c) == CURLE_OK;
    curl_easy_cleanup(c);
    if (!ok) return false;
    token = nlohmann::json::parse(answer, nullptr, false).value("auth_token", "");
    Client client;
    if (!client.Get("/game/userdecks.json?page=1")) return false;
    // Walks down from the first deck to its first subdeck to that one's first group. A missing id
    // becomes 0, and a group id of 0 fails the final check.
    int deck = nlohmann::json::parse(client.body)["data"][0].value("id", 0);
    if (!client.Get("/game/userdecks/" + std::to_string(deck) + ".json")) return false;
    int subdeck = nlohmann::json::parse(client.body)["data"][0].value("id", 0);
    if (!client.Get("/game/subdecks/" + std::to_string(subdeck) + "/groups.json")) return false;
    groupId = nlohmann::json::parse(client.body)["data"][0].value("id", 0);
    return !token.empty() && groupId > 0;
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (!StartServer()) {
        std::fprintf(stderr, "could not start a server\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stopped before its data directory is deleted, so the server isn't still using those files.
    server->Stop();
    std::filesystem::remove_all(server->DataDir());
    curl_global_cleanup();
    return 0;
}
