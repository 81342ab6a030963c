# Some networks reach the publisher's Whisper weights but not the ready-made whisper.cpp files
# that the program downloads. There, the weights are converted into the user's models folder.

models=${XDG_DATA_HOME:-$HOME/.local/share}/com.tallowick.desktop/models

# The model that `tallowick transcribe ARGS...` will have to download, if any.
model_to_download() {
  local id= marker
  while (($#)); do
    case $1 in
      -h | --help) return ;;
      --model) id=${2:-} ;;
      --model=*) id=${1#*=} ;;
    esac
    shift
  done
  if [[ -z $id ]]; then
    # Any installed speech model can be the active one.
    for marker in "$models"/*/.dorsk-ok; do
      [[ ! -f $marker || $marker == "$models"/d@(iarize|enoise)-* ]] || return 0
    done
    id=whisper-small
  fi
  [[ -f $models/$id/.dorsk-ok ]] || echo "$id"
}

provide_whisper_model() {
  local id size status
  id=$(model_to_download "$@")
  [[ $id == whisper-@(tiny|base|small) ]] || return 0
  size=${id#whisper-}
  status=$(curl -sL -o /dev/null -w '%{http_code}' -r 0-0 --max-time 20 \
    "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-$size-q5_1.bin") || true
  [[ $status == 4?? ]] || return 0
  say "The hub refuses the ready-made $id ($status); converting the publisher's weights"
  install_python_packages convert
  # The program finds the file in place, checks it and marks the model as installed.
  (umask 077 && mkdir -p "$models/$id")
  PYTHONPATH=$root/scripts "$venv/bin/python" -c \
    'import sys; from assets import whisper; whisper.copy_ggml_model(*sys.argv[1:])' \
    "$size" "$models/$id"
}
