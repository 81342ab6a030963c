#pragma once

#include "dorsk/pipeline/journal.h"
#include "frontend/event_bus.h"
#include "notes/sync_shell.h"
#include "offline/spool_folders.h"
#include "session/live_transcript.h"
#include "session/recordings.h"

namespace dorsk::offline {

/// Keeps the live transcript, the recordings in the spool and their notes in step, so that each
/// recovered segment is in its note exactly once, whenever the note is saved and wherever the
/// program is killed. Safe to call from any thread; the operations take turns.
class RecordingNotes {
 public:
  /// Takes the live transcript's late segments until it is destroyed.
  RecordingNotes(notes::SyncShell& shell, session::LiveTranscript& transcript,
                 session::Recordings& recordings, EventBus events);
  ~RecordingNotes();
  RecordingNotes(const RecordingNotes&) = delete;
  RecordingNotes& operator=(const RecordingNotes&) = delete;

  /// Saves the live transcript as a note, and links its recording to that note.
  Result<> save_live_note(std::string id, library::MarkdownMetaInput meta,
                          std::int64_t started_at_ms);

  /// A final segment that a session delivered after its stop had answered: into the transcript
  /// and to the front end while the transcript is still that session's, and into the note last
  /// saved from that session, whatever was saved since, as restored speech is: into the note as it
  /// is stored now, in the library it was saved into. A note deleted since stays deleted. With
  /// neither, the user is told once that the session's last words are missing.
  void deliver_late_final(session::LiveTranscript::Generation session,
                          const TranscriptSegment& segment);
  /// The session delivers nothing more. When it was given up, the user is told what is missing.
  void end_late_finals(session::LiveTranscript::Generation session,
                       session::LiveTranscript::LateEnd how);

  /// Hands on the text of one chunk: to the journal and the front end while its session runs,
  /// afterwards to the note. After a failure the chunk must stay; a second delivery does no harm.
  Result<> deliver_restored_segment(const Path& dir, std::string_view chunk_name,
                                    const TranscriptSegment& segment);

  /// Settles and deletes the journal of a recording whose session has ended, unless the session's
  /// note may still come. True when text went into a note.
  bool merge_recovered_journal(const Path& dir);

  void transfer_audio_gaps(const Path& dir);
  /// Gives a recording without a note one, so that its gaps have somewhere to be seen.
  Result<> link_offline_note(const SpooledRecording& recording);
  /// Nothing happens without a note.
  Result<> add_note_gaps(const pipeline::RecordingManifest& manifest, std::size_t count);

 private:
  Result<> link_recording(const std::string& recording_id, const std::string& note_id);
  Result<bool> settle_journal(const Path& dir);
  Result<> merge_into_note(const SpooledRecording& recording,
                           std::span<const pipeline::RecoveredSegment> entries);
  void transfer_gaps(const Path& dir);
  /// Every pass tries again, so only the first of a run of failures goes out as `live://error`.
  template <class Outcome>
  Outcome reported(Outcome saved);

  notes::SyncShell& shell_;
  session::LiveTranscript& transcript_;
  session::Recordings& recordings_;
  EventBus events_;
  /// Taken before any lock of the library or the spool. What it protects is on disk and survives
  /// any interruption, so a panic does not poison it.
  Guarded<> turn_;
  bool failure_reported_ = false;  ///< Under `turn_`.
  /// Where the late finals of a session that may still deliver go. Under `turn_`.
  struct SavedLiveNote {
    std::string note_id;
    std::string name;           ///< As the user knows it, in quotes.
    notes::LibraryOwner owner;  ///< Whose library it went into.
  };
  struct LateFinals {
    std::optional<SavedLiveNote> note;  ///< The last saved from the session.
    bool told_of_loss = false;
  };
  void tell_of_loss(LateFinals& late, std::string_view notice);
  /// Forgets the sessions that deliver nothing more.
  void forget_ended_sessions();
  std::map<session::LiveTranscript::Generation, LateFinals> late_finals_;
};

}  // namespace dorsk::offline
