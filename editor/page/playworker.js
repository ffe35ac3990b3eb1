// The match the Play panel shows, played in a worker with the module's own
// instance: a ten-minute match of many cars takes seconds, and the page plays
// and scrubs what is computed meanwhile. The worker tells the match as it
// grows, a chunk every so many ticks; a change ends (terminates) it and
// starts another. Its script is the module's, from the page itself, as the
// mask's worker's is: the page stays one file that opens from disk.

let scriptUrl = null;
function workerScript() {
  if (!scriptUrl) {
    const source = document.getElementById('fendrake-module').textContent + `
      const ready = createFendrakeModule();
      onmessage = async ({ data }) => {
        const module = await ready;
        try {
          if (data.draws) {
            const played = module.playScenario(data.text, data.files, {});
            postMessage(played.error !== undefined ? { error: played.error } : { draws: played.draws });
            return;
          }
          const played = module.playMatch(data.text, data.files, {
            every: data.every,
            progress: (chunk) => { postMessage({ chunk }); },
          });
          postMessage(played.error !== undefined ? { error: played.error } : { done: true });
        } catch (e) {
          postMessage({ error: String((e && e.message) || e) });
        }
      };`;
    scriptUrl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  }
  return scriptUrl;
}

// A worker made ahead, its module already starting: an edit's match begins
// without waiting for a new instance to compile. Made once play is used.
let spare = null;
function nextWorker() {
  const worker = spare || new Worker(workerScript());
  spare = new Worker(workerScript());
  return worker;
}

// Plays the scenario's text with its files ({path: bytes}, handed over) in a
// new worker: `chunk` hears each part of the timeline as it comes, `done`
// once with null or the refusal. Returns what ends it.
export function playInWorker(text, files, every, { chunk, done }) {
  const worker = nextWorker();
  let over = false;
  const finish = (why) => { if (!over) { over = true; done(why); } };
  worker.onmessage = ({ data }) => {
    if (data.chunk) chunk(data.chunk);
    else if (data.error !== undefined) finish(data.error);
    else finish(null);
  };
  worker.onerror = (event) => { finish(`the match's worker stopped: ${event.message}`); };
  worker.postMessage({ text, files, every }, Object.values(files).map((bytes) => bytes.buffer));
  return () => { over = true; worker.terminate(); };
}

// The draw records of the scenario's frames, as `tarvex-sim run --draws` writes
// them, from a play of its own in a worker of its own: a promise of the bytes,
// rejected with the refusal.
export function drawsInWorker(text, files) {
  const worker = new Worker(workerScript());
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => { if (data.draws) resolve(data.draws); else reject(new Error(data.error)); };
    worker.onerror = (event) => reject(new Error(`the match's worker stopped: ${event.message}`));
    worker.postMessage({ draws: true, text, files }, Object.values(files).map((bytes) => bytes.buffer));
  }).finally(() => worker.terminate());
}
