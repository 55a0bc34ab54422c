// A viewer of a shared application in the browser page of chromium_peer.py: on the data channel
// that the sharer opens it acknowledges the session, its sizes, deletions and info messages and
// rebuilds the picture in a canvas from the tiles. Every tile lands in its block of 128 x 128
// pixels; a new version of a block starts over from its complete block, later updates of that
// version go on top, and updates of another version are stale. Tiles are painted in the order
// they came, since decoding finishes out of order.
const viewer = {session: -1, width: 0, height: 0, tiles: 0, stale: 0, failed: 0, deleted: false, versions: {}, coders: {}};
const sharingCanvas = document.createElement("canvas");
document.body.append(sharingCanvas);
const sharingPaint = sharingCanvas.getContext("2d", {willReadFrequently: true});
let painting = Promise.resolve();

const CREATE_SESSION = 0, CREATE_SESSION_ACK = 1, DELETE_SESSION = 2, DELETE_SESSION_ACK = 3, UPDATE_SESSION = 4,
  UPDATE_SESSION_ACK = 5, IMAGE_UPDATE = 6, INFO_MESSAGE = 10, INFO_MESSAGE_ACK = 11,
  LOW_QUALITY_PICTURE_AVAILABLE = 13, PICTURE_REQUEST = 14;
const CODER_PNG = 0, CODER_JPEG = 1, CODER_SOLID = 2;
const BLOCK = 128, COLUMNS = 30, ROWS = 17;

pc.addEventListener("datachannel", e => {
  // The page's own handler (registered first) adopted the channel; the viewer takes its messages.
  const ch = e.channel;
  ch.binaryType = "arraybuffer";
  ch.onmessage = m => { if (typeof m.data !== "string") receive(ch, new Uint8Array(m.data)); };
});

function u16(m, at) { return m[at] << 8 | m[at + 1]; }

function resize(m) {
  viewer.width = u16(m, 2);
  viewer.height = u16(m, 4);
  // A new size drops the picture: the sharer sends every block again.
  painting = painting.then(() => {
    sharingCanvas.width = viewer.width;
    sharingCanvas.height = viewer.height;
    sharingPaint.imageSmoothingEnabled = false;
  });
  viewer.versions = {};
  viewer.coders = {};
}

function receive(ch, m) {
  if (m.length < 2) return;
  // An answer carries the session byte with bit 7 inverted.
  const answer = m[1] ^ 0x80;
  switch (m[0]) {
  case CREATE_SESSION:
    if (m.length < 6) return;
    viewer.session = m[1];
    resize(m);
    ch.send(new Uint8Array([CREATE_SESSION_ACK, answer]));
    break;
  case UPDATE_SESSION:
    if (m.length < 6) return;
    resize(m);
    ch.send(new Uint8Array([UPDATE_SESSION_ACK, answer, m[2], m[3], m[4], m[5]]));
    break;
  case DELETE_SESSION:
    viewer.deleted = true;
    ch.send(new Uint8Array([DELETE_SESSION_ACK, answer]));
    break;
  case IMAGE_UPDATE:
    if (m.length >= 11) tile(m);
    break;
  case INFO_MESSAGE:
    if (m.length >= 3) ch.send(new Uint8Array([INFO_MESSAGE_ACK, answer, m[2]]));
    break;
  case LOW_QUALITY_PICTURE_AVAILABLE:
    ch.send(new Uint8Array([PICTURE_REQUEST, answer]));
    break;
  }
}

function tile(m) {
  const column = m[2], row = m[3], version = m[4], update = m[5];
  const block = column + "," + row;
  if (update === 0) viewer.versions[block] = version;
  else if (viewer.versions[block] !== version) {
    viewer.stale++;
    return;
  }
  const x = column * BLOCK + m[6], y = row * BLOCK + m[7], width = m[8], height = m[9], coder = m[10];
  const data = m.slice(11);
  // A block counts as lossy once any tile of its version was a JPEG.
  if (update === 0 || coder === CODER_JPEG) viewer.coders[block] = coder;
  let decoded = null;
  if (coder === CODER_PNG || coder === CODER_JPEG)
    decoded = createImageBitmap(new Blob([data], {type: coder === CODER_PNG ? "image/png" : "image/jpeg"}),
                                {colorSpaceConversion: "none", premultiplyAlpha: "none"});
  painting = painting.then(async () => {
    if (coder === CODER_SOLID) {
      if (data.length !== 4) return viewer.failed++;
      // The pixel is 0xAARRGGBB, most significant byte first.
      sharingPaint.fillStyle = `rgb(${data[1]}, ${data[2]}, ${data[3]})`;
      sharingPaint.fillRect(x, y, width, height);
    } else if (decoded) {
      const image = await decoded;
      if (image.width !== width || image.height !== height) viewer.failed++;
      sharingPaint.drawImage(image, x, y);
      image.close();
    } else {
      return viewer.failed++;
    }
    viewer.tiles++;
  }).catch(() => { viewer.failed++; });
}

// The viewer's state; "coders" holds one character per block, row by row: 1 when a tile of the
// block's version was a JPEG, else the coder of its complete block, "." for a block without one.
function sharingStatus() {
  let coders = "";
  for (let row = 0; row < ROWS; row++)
    for (let column = 0; column < COLUMNS; column++) {
      const c = viewer.coders[column + "," + row];
      coders += c === undefined ? "." : String(c);
    }
  return painting.then(() => ({session: viewer.session, width: viewer.width, height: viewer.height, tiles: viewer.tiles,
                               stale: viewer.stale, failed: viewer.failed, deleted: viewer.deleted, coders}));
}

// The canvas as RGBA bytes, row by row, in base64, once every tile that came is painted.
async function sharingPixels() {
  await painting;
  const rgba = sharingPaint.getImageData(0, 0, viewer.width, viewer.height).data;
  let text = "";
  for (let i = 0; i < rgba.length; i += 8192) text += String.fromCharCode(...rgba.subarray(i, i + 8192));
  return btoa(text);
}
