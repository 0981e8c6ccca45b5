// bdinfo <disc folder>: one block per title as libbluray sees it, times in 90 kHz ticks:
//   title <playlist> duration <ticks> clips <n> angles <n> chapters <n>
//   clip <id> start <ticks>
//   stream <kind> <coding type> <format> <rate> <char code> <language> <pid>   (for that clip)
//   chapter <start> clip <index>
#include <libbluray/bluray.h>
#include <cstdio>

static void printStreams(const char *kind, const BLURAY_STREAM_INFO *s, int n)
{
    for (int i = 0; i < n; ++i)
        std::printf("stream %s %u %u %u %u %s %u\n", kind, s[i].coding_type, s[i].format, s[i].rate,
                    s[i].char_code, s[i].lang[0] ? (const char *)s[i].lang : "-", s[i].pid);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bdinfo <disc folder>\n");
        return 2;
    }
    BLURAY *bd = bd_open(argv[1], nullptr);
    if (!bd) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const uint32_t n = bd_get_titles(bd, TITLES_ALL, 0);
    for (uint32_t t = 0; t < n; ++t) {
        BLURAY_TITLE_INFO *ti = bd_get_title_info(bd, t, 0);
        if (!ti)
            continue;
        std::printf("title %05u duration %llu clips %u angles %u chapters %u\n", ti->playlist,
                    (unsigned long long)ti->duration, ti->clip_count, ti->angle_count,
                    ti->chapter_count);
        for (uint32_t c = 0; c < ti->clip_count; ++c) {
            const BLURAY_CLIP_INFO &ci = ti->clips[c];
            std::printf("clip %s start %llu\n", ci.clip_id, (unsigned long long)ci.start_time);
            printStreams("video", ci.video_streams, ci.video_stream_count);
            printStreams("audio", ci.audio_streams, ci.audio_stream_count);
            printStreams("pg", ci.pg_streams, ci.pg_stream_count);
            printStreams("ig", ci.ig_streams, ci.ig_stream_count);
            printStreams("secaudio", ci.sec_audio_streams, ci.sec_audio_stream_count);
            printStreams("secvideo", ci.sec_video_streams, ci.sec_video_stream_count);
        }
        for (uint32_t c = 0; c < ti->chapter_count; ++c)
            std::printf("chapter %llu clip %u\n", (unsigned long long)ti->chapters[c].start,
                        ti->chapters[c].clip_ref);
        bd_free_title_info(ti);
    }
    bd_close(bd);
    return 0;
}
